// The notification shim in Chromium, made for the workspace origin exactly as the program injects
// it, with a fake page bridge installed before it in every frame.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, serve } from '../launcher/harness.mjs';

const PRINT_SHIM = process.env.KORVANA_PRINT_SHIM ?? '../../build/tests/shim/print_shim';
const LIVE_LIMIT = 200;

let browser;
let workspace;
let other;

// "/" is a page holding a frame of the URL in its `frame` query parameter, if any; "/blank" an
// empty page.
function pages(request, response) {
  const url = new URL(request.url, 'http://placeholder');
  const frame = url.searchParams.get('frame');
  response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
  response.end(
    url.pathname === '/' && frame
      ? `<!doctype html><title>page</title><iframe src="${frame}"></iframe>`
      : '<!doctype html><title>page</title>',
  );
}

before(async () => {
  browser = await launchBrowser();
  workspace = await serve(pages);
  other = await serve(pages);
});

after(async () => {
  await browser?.close();
  await workspace?.close();
  await other?.close();
});

// The fake page bridge: records each call and answers as window.__bridgeAnswer says ("resolve",
// the default, or "reject").
function installBridge() {
  const calls = [];
  Object.defineProperty(window, '__bridgeCalls', { value: calls });
  window.__bridgeAnswer = 'resolve';
  window.__korvanaBridge = {
    invoke(command, args) {
      calls.push({ command, args: JSON.parse(JSON.stringify(args)) });
      return window.__bridgeAnswer === 'reject'
        ? Promise.reject('Desktop notification error: no server')
        : Promise.resolve(null);
    },
  };
}

// A page at `url` with the shim made for `origin` (the workspace's by default).
async function openPage(url, { origin = workspace.origin, bridge = true } = {}) {
  const context = await browser.newContext();
  const page = await context.newPage();
  if (bridge) {
    await page.addInitScript(installBridge);
  }
  await page.addInitScript({ content: execFileSync(PRINT_SHIM, [origin], { encoding: 'utf8' }) });
  await page.goto(url);
  page.closeContext = () => context.close();
  return page;
}

async function withPage(url, options, body) {
  const page = await openPage(url, options);
  try {
    await body(page);
  } finally {
    await page.closeContext();
  }
}

// Installed by the test in the page: records every event of a notification, listeners and the
// on<type> properties apart, in window.__events.
const RECORDER = `
  window.__events = [];
  window.__watch = function (n) {
    ["show", "click", "close", "error"].forEach(function (type) {
      n.addEventListener(type, function (event) {
        window.__events.push({ id: n._id, type: type, by: "listener", eventType: event.type });
      });
      n["on" + type] = function (event) {
        window.__events.push({ id: n._id, type: type, by: "property", self: this === n,
                               eventType: event.type });
      };
    });
    return n;
  };
`;

// Lets pending promise jobs and timers of the page run.
function settle(page) {
  return page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

function events(page, type) {
  return page.evaluate((wanted) => window.__events.filter((e) => e.type === wanted), type);
}

describe('on the workspace page', () => {
  it('numbers notifications from 1, sends id, title and body, and fires show', async () => {
    await withPage(`${workspace.origin}/`, {}, async (page) => {
      await page.evaluate(RECORDER);
      const made = await page.evaluate(() => {
        const data = { any: ['value'] };
        const list = [
          new Notification('Hello', { body: '<b>&', tag: 'chat', data }),
          new Notification(42),
          new Notification('third', { body: '', tag: 0 }),
          new Notification('fourth', null),
        ].map(window.__watch);
        return list.map((n) => ({
          id: n._id, title: n.title, body: n.body, tag: n.tag, dataKept: n.data === data,
          handlers: [n.onclick, n.onshow, n.onclose, n.onerror].every((h) => typeof h === 'function'),
        }));
      });
      assert.deepEqual(made.map((n) => [n.id, n.title, n.body, n.tag]), [
        [1, 'Hello', '<b>&', 'chat'],
        [2, '42', '', ''],
        [3, 'third', '', ''],
        [4, 'fourth', '', ''],
      ]);
      assert.equal(made[0].dataKept, true);
      assert.deepEqual(await page.evaluate(() => window.__bridgeCalls), [
        { command: 'notify', args: { id: 1, title: 'Hello', body: '<b>&' } },
        { command: 'notify', args: { id: 2, title: '42', body: '' } },
        { command: 'notify', args: { id: 3, title: 'third', body: '' } },
        { command: 'notify', args: { id: 4, title: 'fourth', body: '' } },
      ]);
      await settle(page);
      assert.deepEqual((await events(page, 'show')).map((e) => [e.id, e.by]), [
        [1, 'listener'], [1, 'property'], [2, 'listener'], [2, 'property'],
        [3, 'listener'], [3, 'property'], [4, 'listener'], [4, 'property'],
      ]);
    });
  });

  it('a click fires "click" on the live notification, listeners before onclick', async () => {
    await withPage(`${workspace.origin}/`, {}, async (page) => {
      await page.evaluate(RECORDER);
      await page.evaluate(() => {
        window.__watch(new Notification('one'));
        window.__watch(new Notification('two'));
      });
      await settle(page);
      await page.evaluate(() => {
        window.__korvanaNotificationClick(2);
        window.__korvanaNotificationClick(2);
        window.__korvanaNotificationClick(99);
      });
      assert.deepEqual(await events(page, 'click'), [
        { id: 2, type: 'click', by: 'listener', eventType: 'click' },
        { id: 2, type: 'click', by: 'property', self: true, eventType: 'click' },
        { id: 2, type: 'click', by: 'listener', eventType: 'click' },
        { id: 2, type: 'click', by: 'property', self: true, eventType: 'click' },
      ]);
    });
  });

  it(`keeps the ${LIVE_LIMIT} youngest: after ${LIVE_LIMIT + 1} the first is forgotten`, async () => {
    await withPage(`${workspace.origin}/`, {}, async (page) => {
      await page.evaluate(RECORDER);
      await page.evaluate((count) => {
        for (let i = 0; i < count; i += 1) {
          window.__watch(new Notification(`n${i + 1}`));
        }
      }, LIVE_LIMIT + 1);
      await settle(page);
      await page.evaluate((last) => {
        window.__korvanaNotificationClick(1);
        window.__korvanaNotificationClick(2);
        window.__korvanaNotificationClick(last);
      }, LIVE_LIMIT + 1);
      const clicked = (await events(page, 'click')).filter((e) => e.by === 'listener');
      assert.deepEqual(clicked.map((e) => e.id), [2, LIVE_LIMIT + 1]);
      assert.equal((await page.evaluate(() => window.__bridgeCalls.length)), LIVE_LIMIT + 1);
    });
  });

  it('close() fires "close" once and the notification takes no click after it', async () => {
    await withPage(`${workspace.origin}/`, {}, async (page) => {
      await page.evaluate(RECORDER);
      await page.evaluate(() => {
        const n = window.__watch(new Notification('closing'));
        n.close();
        n.close();
        window.__korvanaNotificationClick(1);
      });
      await settle(page);
      assert.deepEqual((await events(page, 'close')).map((e) => e.by), ['listener', 'property']);
      assert.deepEqual(await events(page, 'click'), []);
    });
  });

  it('a refused call fires "error" and forgets the notification', async () => {
    await withPage(`${workspace.origin}/`, {}, async (page) => {
      await page.evaluate(RECORDER);
      await page.evaluate(() => {
        window.__bridgeAnswer = 'reject';
        window.__watch(new Notification('refused'));
      });
      await settle(page);
      await page.evaluate(() => window.__korvanaNotificationClick(1));
      assert.deepEqual((await events(page, 'error')).map((e) => [e.id, e.by]), [
        [1, 'listener'], [1, 'property'],
      ]);
      assert.deepEqual(await events(page, 'show'), []);
      assert.deepEqual(await events(page, 'click'), []);
    });
  });

  it('permission is "granted" and requestPermission grants with or without a callback', async () => {
    await withPage(`${workspace.origin}/`, {}, async (page) => {
      const result = await page.evaluate(async () => {
        const seen = [];
        const withCallback = await Notification.requestPermission((value) => seen.push(value));
        const withoutCallback = await Notification.requestPermission();
        const notAFunction = await Notification.requestPermission('granted?');
        return { permission: Notification.permission, seen, withCallback, withoutCallback, notAFunction };
      });
      assert.deepEqual(result, {
        permission: 'granted', seen: ['granted'], withCallback: 'granted',
        withoutCallback: 'granted', notAFunction: 'granted',
      });
    });
  });

  it('Notification is the shim: an EventTarget, writable, configurable, not enumerable', async () => {
    await withPage(`${workspace.origin}/`, {}, async (page) => {
      const shape = await page.evaluate(() => {
        const descriptor = Object.getOwnPropertyDescriptor(window, 'Notification');
        return {
          name: Notification.name,
          eventTarget: new Notification('x') instanceof EventTarget,
          writable: descriptor.writable,
          configurable: descriptor.configurable,
          enumerable: descriptor.enumerable,
          click: typeof window.__korvanaNotificationClick,
        };
      });
      assert.deepEqual(shape, {
        name: 'KorvanaNotification', eventTarget: true, writable: true, configurable: true,
        enumerable: false, click: 'function',
      });
    });
  });
});

describe('elsewhere the shim does nothing', () => {
  // What a document sees: whether it has the shim, and whether it sent anything.
  const LOOK = () => ({
    click: typeof window.__korvanaNotificationClick,
    shim: typeof Notification === 'function' && Notification.name === 'KorvanaNotification',
    calls: (window.__bridgeCalls ?? []).length,
  });
  const UNTOUCHED = { click: 'undefined', shim: false, calls: 0 };

  it('on a page of another origin', async () => {
    await withPage(`${other.origin}/`, {}, async (page) => {
      assert.deepEqual(await page.evaluate(LOOK), UNTOUCHED);
    });
  });

  it('without the page bridge', async () => {
    await withPage(`${workspace.origin}/`, { bridge: false }, async (page) => {
      assert.deepEqual(await page.evaluate(LOOK), UNTOUCHED);
    });
  });

  for (const [name, frameOrigin] of [['same-origin', () => workspace.origin], ['cross-origin', () => other.origin]]) {
    it(`in a ${name} frame of the workspace page`, async () => {
      const frameUrl = `${frameOrigin()}/blank`;
      await withPage(`${workspace.origin}/?frame=${encodeURIComponent(frameUrl)}`, {}, async (page) => {
        const frame = page.frames().find((f) => f !== page.mainFrame());
        await frame.waitForLoadState();
        assert.deepEqual(await frame.evaluate(LOOK), UNTOUCHED);
        // The top-level page still has its own.
        assert.equal(await page.evaluate(() => typeof window.__korvanaNotificationClick), 'function');
      });
    });
  }
});
