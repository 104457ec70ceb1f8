// Test support for the launcher page: Debian's Chromium through playwright-core, a local server
// for the page, fake workspace servers on 127.0.0.1 and a fake page bridge injected before the
// page's own script.
import { mkdtempSync, rmSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const PAGE_FILE =
  process.env.KORVANA_LAUNCHER_PAGE ?? path.resolve(here, '../../launcher/index.html');

const CHROMIUM = process.env.KORVANA_CHROMIUM ?? '/usr/bin/chromium';
const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  // Names other than the loopback ones never resolve, so no request can leave the machine.
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1',
];

export const INFO_PATH = '/api/workspace-info';
export const PRODUCT = 'korvana-workspace';

// The page's texts, as the product defines them.
export const TEXTS = {
  en: {
    connecting: 'Connecting…',
    offlineTitle: "Can't reach your workspace",
    offlineText: 'Check your connection to {host} and try again.',
    retry: 'Retry',
    change: 'Change workspace',
    setupTitle: 'Connect to your workspace',
    setupText: 'Enter the address of your Korvana Workspace.',
    label: 'Workspace address',
    continue: 'Continue',
    cancel: 'Cancel',
    checking: 'Checking…',
    errEmpty: 'Enter your workspace address.',
    errInvalid: "That doesn't look like a valid address.",
    errHttps: 'The workspace must use https://.',
    errUnreachable: "Couldn't reach a Korvana Workspace at {host}. Check the address.",
    errNotKorvana: "{host} isn't a Korvana Workspace server.",
    errSave: "Couldn't save the workspace.",
  },
  es: {
    connecting: 'Conectando…',
    offlineTitle: 'No se puede acceder a tu espacio de trabajo',
    offlineText: 'Revisa tu conexión con {host} e inténtalo de nuevo.',
    retry: 'Reintentar',
    change: 'Cambiar espacio de trabajo',
    setupTitle: 'Conecta con tu espacio de trabajo',
    setupText: 'Introduce la dirección de tu Korvana Workspace.',
    label: 'Dirección del espacio de trabajo',
    continue: 'Continuar',
    cancel: 'Cancelar',
    checking: 'Comprobando…',
    errEmpty: 'Introduce la dirección de tu espacio de trabajo.',
    errInvalid: 'Esa dirección no parece válida.',
    errHttps: 'El espacio de trabajo debe usar https://.',
    errUnreachable: 'No se encontró un Korvana Workspace en {host}. Revisa la dirección.',
    errNotKorvana: '{host} no es un servidor de Korvana Workspace.',
    errSave: 'No se pudo guardar el espacio de trabajo.',
  },
};

export function text(key, values = {}, language = 'en') {
  let result = TEXTS[language][key];
  for (const [name, value] of Object.entries(values)) {
    result = result.split(`{${name}}`).join(value);
  }
  return result;
}

// --- servers -----------------------------------------------------------------------------

function listen(server) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

function closeServer(server, sockets) {
  for (const socket of sockets) {
    socket.destroy();
  }
  return new Promise((resolve) => server.close(() => resolve()));
}

// An http server on 127.0.0.1 (ephemeral port) answering with `handler`: { origin, host, close }.
export async function serve(handler) {
  const sockets = new Set();
  const server = createServer(handler);
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await listen(server);
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    host: `127.0.0.1:${port}`,
    close: () => closeServer(server, sockets),
  };
}

// Serves the launcher page on every path, as the local asset origin does.
export async function startPageServer() {
  const page = await readFile(PAGE_FILE);
  return serve((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end(page);
  });
}

// Workspace-info answers a fake workspace server can give.
export const answers = {
  workspace: (extra = {}) => ({ status: 200, cors: true, json: { product: PRODUCT, ...extra } }),
  json: (value) => ({ status: 200, cors: true, body: JSON.stringify(value), type: 'application/json' }),
  status: (status) => ({ status, cors: true, json: { product: PRODUCT } }),
  html: () => ({ status: 200, cors: true, body: '<!doctype html><p>hello</p>', type: 'text/html' }),
  noCors: () => ({ status: 200, cors: false, json: { product: PRODUCT } }),
  redirect: (location) => ({ status: 302, cors: true, location }),
  cacheable: () => ({ status: 200, cors: true, json: { product: PRODUCT }, cache: 'max-age=3600' }),
  silent: () => ({ silent: true }),
  stalledBody: () => ({ status: 200, cors: true, stall: '{"product":' }),
  // A complete workspace answer padded past the page's 1 MiB limit.
  oversized: () => ({ status: 200, cors: true, json: { product: PRODUCT, pad: 'x'.repeat(1024 * 1024) } }),
  // A JSON text that never ends, sent as fast as the page reads it.
  endless: () => ({ status: 200, cors: true, endless: true }),
};

const ENDLESS_CHUNK = Buffer.alloc(64 * 1024, 'x');

// Writes `chunk` for as long as the connection lasts, keeping to the reader's pace; counts the
// bytes written in `stream.sent` and sets `stream.closed` when the reader goes away.
function streamEndlessly(response, stream) {
  response.on('close', () => {
    stream.closed = true;
  });
  const pump = () => {
    while (!stream.closed) {
      stream.sent += ENDLESS_CHUNK.length;
      if (!response.write(ENDLESS_CHUNK)) {
        response.once('drain', pump);
        return;
      }
    }
  };
  response.write(`{"product":"${PRODUCT}","pad":"`);
  pump();
}

// A fake workspace server: answers "/api/workspace-info" as `answer` says, and any other path
// with a small workspace page. Records every request it receives.
export async function startWorkspace(answer) {
  const requests = [];
  const stream = { sent: 0, closed: false };
  const server = await serve((request, response) => {
    requests.push({ method: request.method, url: request.url, headers: request.headers });
    const url = new URL(request.url, 'http://placeholder');
    if (url.pathname !== INFO_PATH) {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end('<!doctype html><title>Workspace</title><p>workspace</p>');
      return;
    }
    if (answer.silent) {
      return;
    }
    const headers = {};
    if (answer.cors) {
      headers['Access-Control-Allow-Origin'] = '*';
    }
    if (answer.cache) {
      headers['Cache-Control'] = answer.cache;
    }
    if (answer.location) {
      headers.Location = answer.location;
      response.writeHead(answer.status, headers);
      response.end();
      return;
    }
    if (answer.endless) {
      headers['Content-Type'] = 'application/json';
      response.writeHead(answer.status, headers);
      streamEndlessly(response, stream);
      return;
    }
    if (answer.stall !== undefined) {
      headers['Content-Type'] = 'application/json';
      response.writeHead(answer.status, headers);
      response.write(answer.stall);
      return;
    }
    const body = answer.json !== undefined ? JSON.stringify(answer.json) : answer.body;
    headers['Content-Type'] = answer.json !== undefined ? 'application/json' : answer.type;
    response.writeHead(answer.status, headers);
    response.end(body);
  });
  return {
    ...server,
    requests,
    stream,
    infoRequests: () => requests.filter((r) => r.url.startsWith(INFO_PATH)),
  };
}

// An origin on 127.0.0.1 where nothing listens: connections are refused.
export async function refusedOrigin() {
  const server = await serve(() => {});
  await server.close();
  return { origin: server.origin, host: server.host };
}

// --- browser and page ----------------------------------------------------------------------

// Playwright starts Chromium on a fresh temporary profile (--user-data-dir) and removes it on close.
// Chromium still keeps its crash reports in the user's config folder, so it gets a home of its own
// in the temporary folder as well, removed once the browser has gone.
export async function launchBrowser() {
  const home = mkdtempSync(path.join(os.tmpdir(), 'korvana-chromium-'));
  const removeHome = () => rmSync(home, { recursive: true, force: true });
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_DATA_HOME: path.join(home, '.local', 'share'),
  };
  try {
    const browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS, headless: true, env });
    browser.on('disconnected', removeHome);
    return browser;
  } catch (error) {
    removeHome();
    throw error;
  }
}

const BRIDGE_LOG_PREFIX = 'korvana-test-bridge-call ';

// Installed before the page's scripts: the fake page bridge and a snapshot of the window's own
// property names, so a test can see what the page's script added.
function installFakes({ bridge, language, BRIDGE_LOG_PREFIX }) {
  const before = new Set(Object.getOwnPropertyNames(window));
  const calls = [];
  Object.defineProperty(window, '__testProbe', {
    value: {
      calls,
      addedGlobals: () =>
        Object.getOwnPropertyNames(window).filter(
          (name) => !before.has(name) && name !== '__testProbe' && name !== '__korvanaBridge',
        ),
    },
  });
  if (language !== undefined) {
    Object.defineProperty(Navigator.prototype, 'language', { get: () => language });
  }
  if (bridge === null) {
    return;
  }
  const answer = (outcome) => {
    if (outcome === 'hang') {
      return new Promise(() => {});
    }
    if (outcome && typeof outcome === 'object' && 'reject' in outcome) {
      return Promise.reject(outcome.reject);
    }
    return Promise.resolve(outcome);
  };
  window.__korvanaBridge = {
    invoke(command, args) {
      const call = { command, args: JSON.parse(JSON.stringify(args ?? null)) };
      calls.push(call);
      // The test reads the calls from the console, which outlives a navigation.
      console.debug(BRIDGE_LOG_PREFIX + JSON.stringify(call));
      if (command === 'get_launch') {
        return answer(bridge.launch);
      }
      if (command === 'set_workspace') {
        if (bridge.save === 'throw') {
          throw new Error('the bridge broke');
        }
        return answer(bridge.save);
      }
      return Promise.reject(`Command ${command} not allowed by ACL`);
    },
  };
}

// Opens the launcher page in a fresh browser context.
//   bridge: null for no bridge, else { launch: <get_launch answer or {reject}>, save: <answer, {reject} or 'hang'> }
//   query: the page URL's query ("?setup=1"); language: overrides navigator.language;
//   context: browser-context options (locale, colorScheme, javaScriptEnabled, ...)
export async function openLauncher(browser, pageServer, options = {}) {
  const { bridge = { launch: null, save: false }, query = '', language, context = {} } = options;
  const browserContext = await browser.newContext(context);
  const page = await browserContext.newPage();
  page.bridgeLog = [];
  page.on('console', (message) => {
    if (message.type() === 'debug' && message.text().startsWith(BRIDGE_LOG_PREFIX)) {
      page.bridgeLog.push(JSON.parse(message.text().slice(BRIDGE_LOG_PREFIX.length)));
    }
  });
  await page.addInitScript(installFakes, { bridge, language, BRIDGE_LOG_PREFIX });
  await page.goto(`${pageServer.origin}/index.html${query}`);
  page.closeContext = () => browserContext.close();
  return page;
}

// --- reading the page ------------------------------------------------------------------------

export const SECTIONS = ['connecting', 'offline', 'setup'];

export function visibleSections(page) {
  return page.evaluate(
    (ids) => ids.filter((id) => !document.getElementById(id).hidden),
    SECTIONS,
  );
}

// Waits until exactly `id` is the visible section (generous limit: the silent-server cases take
// the page's own 10 s time limit).
export async function waitForScreen(page, id, timeout = 30_000) {
  await page.waitForFunction(
    ([wanted, ids]) =>
      ids.every((section) => document.getElementById(section).hidden === (section !== wanted)),
    [id, SECTIONS],
    { timeout },
  );
}

export async function waitForText(page, selector, wanted, timeout = 30_000) {
  await page.waitForFunction(
    ([css, value]) => document.querySelector(css)?.textContent === value,
    [selector, wanted],
    { timeout },
  );
}

export function bridgeCalls(page, command) {
  return page.bridgeLog.filter((call) => call.command === command);
}

// Waits until `condition()` holds on the test's side; `what` names it in the failure.
export async function waitUntil(condition, what, timeout = 30_000) {
  const deadline = Date.now() + timeout;
  while (!condition()) {
    if (Date.now() > deadline) {
      throw new Error(`${what} did not happen`);
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// Waits until the bridge has received `count` calls of `command`; returns them.
export async function waitForBridgeCalls(page, command, count = 1, timeout = 30_000) {
  await waitUntil(
    () => bridgeCalls(page, command).length >= count,
    `the bridge getting ${count} "${command}" call(s)`,
    timeout,
  );
  return bridgeCalls(page, command);
}

// Lets pending timers and promise jobs of the page run.
export function settle(page) {
  return page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
}

export async function submitAddress(page, address) {
  await page.fill('#server', address);
  await page.click('#submit');
}
