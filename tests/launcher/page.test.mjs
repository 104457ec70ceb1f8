// The launcher page in Chromium, with a fake page bridge and fake workspace servers on 127.0.0.1.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import {
  answers,
  bridgeCalls,
  INFO_PATH,
  launchBrowser,
  openLauncher,
  refusedOrigin,
  settle,
  startPageServer,
  startWorkspace,
  submitAddress,
  TEXTS,
  text,
  visibleSections,
  waitForBridgeCalls,
  waitForScreen,
  waitForText,
  waitUntil,
} from './harness.mjs';

let browser;
let pageServer;

before(async () => {
  browser = await launchBrowser();
  pageServer = await startPageServer();
});

after(async () => {
  await browser?.close();
  await pageServer?.close();
});

// Runs `body` with a page and closes the page's context and the given servers afterwards.
async function withPage(options, body, servers = []) {
  const page = await openLauncher(browser, pageServer, options);
  try {
    await body(page);
  } finally {
    await page.closeContext();
    await Promise.all(servers.map((server) => server.close()));
  }
}

const saved = (origin, extra = {}) => ({
  launch: { workspace: { origin, authHost: null, officeHost: null }, start: null, prefill: null, ...extra },
  save: false,
});

describe('document', () => {
  it('shows only the logo and the connecting section before the script runs', async () => {
    await withPage({ context: { javaScriptEnabled: false } }, async (page) => {
      assert.deepEqual(await visibleSections(page), ['connecting']);
      const state = await page.evaluate(() => ({
        heading: document.querySelector('#connecting h1').textContent,
        paragraph: document.querySelector('#connecting p').textContent,
        cancelHidden: document.getElementById('cancel').hidden,
        offlineText: document.getElementById('offline-text').textContent,
        error: document.getElementById('error').textContent,
        untranslated: ['offline-text', 'error'].filter((id) =>
          document.getElementById(id).hasAttribute('data-t'),
        ),
        title: document.title,
        lang: document.documentElement.lang,
        logoVisible: document.querySelector('svg.logo').getBoundingClientRect().width,
      }));
      assert.deepEqual(state, {
        heading: 'Korvana Workspace',
        paragraph: '',
        cancelHidden: true,
        offlineText: '',
        error: '',
        untranslated: [],
        title: 'Korvana Workspace',
        lang: 'en',
        logoVisible: 56,
      });
    });
  });

  it('loads nothing besides itself', async () => {
    const requested = [];
    const page = await openLauncher(browser, pageServer, { bridge: null });
    page.on('request', (request) => requested.push(request.url()));
    try {
      await page.reload();
      await waitForScreen(page, 'setup');
      assert.deepEqual(requested, [`${pageServer.origin}/index.html`]);
    } finally {
      await page.closeContext();
    }
  });

  it('adds no name to the global object', async () => {
    await withPage({ bridge: { launch: null, save: false } }, async (page) => {
      await waitForScreen(page, 'setup');
      await submitAddress(page, '');
      assert.deepEqual(await page.evaluate(() => window.__testProbe.addedGlobals()), []);
    });
  });
});

describe('language', () => {
  const cases = [
    { name: 'es', context: { locale: 'es' }, lang: 'es' },
    { name: 'es-ES', context: { locale: 'es-ES' }, lang: 'es' },
    { name: 'es-419', context: { locale: 'es-419' }, lang: 'es' },
    { name: 'en-US', context: { locale: 'en-US' }, lang: 'en' },
    { name: 'fr-FR', context: { locale: 'fr-FR' }, lang: 'en' },
    { name: 'pt', context: { locale: 'pt' }, lang: 'en' },
    { name: 'an empty tag', language: '', lang: 'en' },
    { name: 'ES in capitals', language: 'ES', lang: 'en' },
  ];
  for (const testCase of cases) {
    it(`${testCase.name} gives ${testCase.lang}`, async () => {
      const options = { bridge: null, context: testCase.context, language: testCase.language };
      await withPage(options, async (page) => {
        await waitForScreen(page, 'setup');
        const shown = await page.evaluate(() => ({
          lang: document.documentElement.lang,
          texts: [...document.querySelectorAll('[data-t]')].map((e) => [
            e.getAttribute('data-t'),
            e.textContent,
          ]),
        }));
        assert.equal(shown.lang, testCase.lang);
        const keys = shown.texts.map(([key]) => key);
        assert.deepEqual(keys, [
          'connecting', 'offlineTitle', 'retry', 'change', 'setupTitle', 'setupText', 'label',
          'continue', 'cancel',
        ]);
        for (const [key, value] of shown.texts) {
          assert.equal(value, TEXTS[testCase.lang][key], key);
        }
        await submitAddress(page, '   ');
        await waitForText(page, '#error', text('errEmpty', {}, testCase.lang));
      });
    });
  }

  it('fills {host} into the Spanish texts', async () => {
    const closed = await refusedOrigin();
    const options = { bridge: saved(closed.origin), context: { locale: 'es-419' } };
    await withPage(options, async (page) => {
      await waitForScreen(page, 'offline');
      assert.equal(await page.textContent('#offline-text'), text('offlineText', { host: closed.host }, 'es'));
      await page.click('#change');
      await submitAddress(page, closed.origin);
      await waitForText(page, '#error', text('errUnreachable', { host: closed.host }, 'es'));
    });
  });
});

describe('address normalisation', { concurrency: 4 }, () => {
  // Every address that passes is probed; the probe of a name other than 127.0.0.1 is answered
  // by the test, so the origin the page derived reaches the bridge.
  const cases = [
    ['workspace.example.com', 'https://workspace.example.com'],
    ['  workspace.example.com\t', 'https://workspace.example.com'],
    ['workspace.example.com:8443', 'https://workspace.example.com:8443'],
    ['localhost:3000', 'https://localhost:3000'],
    ['https://Workspace.Example.COM:443/path/x?q=1#frag', 'https://workspace.example.com'],
    ['HTTPS://workspace.example.com/', 'https://workspace.example.com'],
    ['https://workspace.example.com:444', 'https://workspace.example.com:444'],
    ['http://localhost:8080', 'http://localhost:8080'],
    ['HTTP://LOCALHOST:8080/app', 'http://localhost:8080'],
    ['http://127.0.0.1:9000', 'http://127.0.0.1:9000'],
    ['http://127.1', 'http://127.0.0.1'],
    ['http://[::1]:9000', 'http://[::1]:9000'],
    ['http://[0:0:0:0:0:0:0:1]', 'http://[::1]'],
    ['http://localhost:80/', 'http://localhost'],
    ['http://workspace.example.com', { error: 'errHttps' }],
    ['http://localhost.example.com', { error: 'errHttps' }],
    ['http://127.0.0.2', { error: 'errHttps' }],
    ['http://user@workspace.example.com', { error: 'errHttps' }],
    ['http://user@localhost', { error: 'errInvalid' }],
    ['ftp://workspace.example.com', { error: 'errInvalid' }],
    ['file:///etc/passwd', { error: 'errInvalid' }],
    ['mailto:someone@example.com', { error: 'errInvalid' }],
    ['https://user@workspace.example.com', { error: 'errInvalid' }],
    ['https://user:secret@workspace.example.com', { error: 'errInvalid' }],
    ['https://', { error: 'errInvalid' }],
    ['exa<mple.com', { error: 'errInvalid' }],
    ['workspace.example.com:99999', { error: 'errInvalid' }],
    ['', { error: 'errEmpty' }],
    ['     ', { error: 'errEmpty' }],
  ];
  for (const [address, expected] of cases) {
    it(`${JSON.stringify(address)} → ${JSON.stringify(expected)}`, async () => {
      await withPage({ bridge: { launch: null, save: 'hang' } }, async (page) => {
        const probed = [];
        await page.route(`**${INFO_PATH}`, (route) => {
          probed.push(route.request().url());
          return route.fulfill({
            status: 200,
            headers: { 'Access-Control-Allow-Origin': '*' },
            contentType: 'application/json',
            body: JSON.stringify({ product: 'korvana-workspace' }),
          });
        });
        await waitForScreen(page, 'setup');
        await submitAddress(page, address);
        if (typeof expected === 'string') {
          const [save] = await waitForBridgeCalls(page, 'set_workspace');
          assert.deepEqual(save.args, { origin: expected, authHost: null, officeHost: null });
          assert.deepEqual(probed, [expected + INFO_PATH]);
        } else {
          await waitForText(page, '#error', text(expected.error));
          await settle(page);
          assert.deepEqual(probed, []);
          assert.deepEqual(bridgeCalls(page, 'set_workspace'), []);
          assert.equal(await page.isEnabled('#submit'), true);
          assert.equal(await page.textContent('#submit'), text('continue'));
        }
      });
    });
  }

  it('refuses loopback http when there is no bridge', async () => {
    await withPage({ bridge: null }, async (page) => {
      await waitForScreen(page, 'setup');
      await submitAddress(page, 'http://localhost:8080');
      await waitForText(page, '#error', text('errHttps'));
    });
  });

  it('keeps "$" in a host name literal in the message', async () => {
    await withPage({ bridge: { launch: null, save: false } }, async (page) => {
      await page.route(`**${INFO_PATH}`, (route) => route.abort('connectionrefused'));
      await waitForScreen(page, 'setup');
      await submitAddress(page, 'a$&b.example');
      await waitForText(page, '#error', text('errUnreachable', { host: 'a$&b.example' }));
    });
  });
});

describe('probe', { concurrency: 4 }, () => {
  const outcomes = [
    { name: 'status 404', answer: answers.status(404), error: 'errNotKorvana' },
    { name: 'status 500', answer: answers.status(500), error: 'errNotKorvana' },
    { name: 'an HTML page', answer: answers.html(), error: 'errNotKorvana' },
    { name: 'another product', answer: answers.workspace({ product: 'other' }), error: 'errNotKorvana' },
    { name: 'product in other case', answer: answers.workspace({ product: 'Korvana-Workspace' }), error: 'errNotKorvana' },
    { name: 'JSON null', answer: answers.json(null), error: 'errNotKorvana' },
    { name: 'JSON 0', answer: answers.json(0), error: 'errNotKorvana' },
    { name: 'JSON without product', answer: answers.json({ authHost: 'a.example' }), error: 'errNotKorvana' },
    { name: 'JSON string', answer: answers.json('korvana-workspace'), error: 'errNotKorvana' },
    { name: 'no CORS header', answer: answers.noCors(), error: 'errUnreachable' },
    { name: 'a silent server (10 s limit)', answer: answers.silent(), error: 'errUnreachable' },
    { name: 'a body that stalls (10 s limit)', answer: answers.stalledBody(), error: 'errNotKorvana' },
    { name: 'a workspace answer over 1 MiB', answer: answers.oversized(), error: 'errNotKorvana' },
  ];
  for (const outcome of outcomes) {
    it(`${outcome.name} gives ${outcome.error}`, async () => {
      const workspace = await startWorkspace(outcome.answer);
      await withPage({ bridge: { launch: null, save: false } }, async (page) => {
        await waitForScreen(page, 'setup');
        await submitAddress(page, workspace.origin);
        await waitForText(page, '#error', text(outcome.error, { host: workspace.host }), 30_000);
        assert.equal(await page.isEnabled('#submit'), true);
        assert.equal(await page.textContent('#submit'), text('continue'));
        assert.deepEqual(bridgeCalls(page, 'set_workspace'), []);
        assert.equal(workspace.infoRequests().length, 1);
      }, [workspace]);
    });
  }

  it('a body that never ends is given up past 1 MiB as errNotKorvana', async () => {
    const workspace = await startWorkspace(answers.endless());
    await withPage({ bridge: { launch: null, save: false } }, async (page) => {
      await waitForScreen(page, 'setup');
      await submitAddress(page, workspace.origin);
      await waitForText(page, '#error', text('errNotKorvana', { host: workspace.host }), 30_000);
      // The page let go of the connection; what was sent is the limit plus what the engine
      // and the kernel buffer, far below what a server streams in the 10 s time limit.
      await waitUntil(() => workspace.stream.closed, 'the page closing the connection');
      assert.ok(workspace.stream.sent < 64 * 1024 * 1024, `${workspace.stream.sent} bytes sent`);
    }, [workspace]);
  });

  it('a refused connection gives errUnreachable', async () => {
    const closed = await refusedOrigin();
    await withPage({ bridge: { launch: null, save: false } }, async (page) => {
      await waitForScreen(page, 'setup');
      await submitAddress(page, closed.origin);
      await waitForText(page, '#error', text('errUnreachable', { host: closed.host }));
    });
  });

  const records = [
    { name: 'no extra hosts', extra: {}, record: { authHost: null, officeHost: null } },
    {
      name: 'both hosts',
      extra: { authHost: 'login.example.com', officeHost: 'docs.example.com:8443' },
      record: { authHost: 'login.example.com', officeHost: 'docs.example.com:8443' },
    },
    { name: 'a number and an empty text', extra: { authHost: 7, officeHost: '' }, record: { authHost: null, officeHost: '' } },
    { name: 'null and an object', extra: { authHost: null, officeHost: { a: 1 } }, record: { authHost: null, officeHost: null } },
  ];
  for (const testCase of records) {
    it(`a workspace answer with ${testCase.name} is saved and opened`, async () => {
      const workspace = await startWorkspace(answers.workspace(testCase.extra));
      const options = { context: {}, bridge: { launch: null, save: false } };
      await withPage(options, async (page) => {
        await page.context().addCookies([{ name: 'session', value: 'secret', url: workspace.origin }]);
        await waitForScreen(page, 'setup');
        await submitAddress(page, workspace.origin);
        await page.waitForURL(workspace.origin + '/');
        const [info] = workspace.infoRequests();
        assert.equal(info.method, 'GET');
        assert.equal(info.headers.cookie, undefined, 'credentials are omitted');
        assert.equal(info.headers['cache-control'], 'no-cache', 'the HTTP cache is bypassed');
        const [save] = bridgeCalls(page, 'set_workspace');
        assert.deepEqual(save.args, { origin: workspace.origin, ...testCase.record });
      }, [workspace]);
    });
  }
});

describe('screens at start', { concurrency: 4 }, () => {
  it('no bridge: setup with no prefill and no Cancel', async () => {
    await withPage({ bridge: null }, async (page) => {
      await waitForScreen(page, 'setup');
      assert.equal(await page.inputValue('#server'), '');
      assert.equal(await page.isHidden('#cancel'), true);
      await page.waitForFunction(() => document.activeElement?.id === 'server');
    });
  });

  const firstStarts = [
    ['a null answer', null],
    ['an empty record', { workspace: null, start: null, prefill: null }],
    ['a failed read', { reject: 'boom' }],
    ['a record with a start but no workspace', { workspace: null, start: 'https://a.example/x', prefill: null }],
  ];
  for (const [name, launch] of firstStarts) {
    it(`${name}: setup, empty, no Cancel`, async () => {
      await withPage({ bridge: { launch, save: false } }, async (page) => {
        await waitForScreen(page, 'setup');
        assert.equal(await page.inputValue('#server'), '');
        assert.equal(await page.isHidden('#cancel'), true);
        assert.deepEqual(bridgeCalls(page, 'get_launch'), [{ command: 'get_launch', args: {} }]);
      });
    });
  }

  it('a prefill without a saved workspace fills the address', async () => {
    const bridge = { launch: { workspace: null, start: null, prefill: 'team.example.com' }, save: false };
    await withPage({ bridge }, async (page) => {
      await waitForScreen(page, 'setup');
      assert.equal(await page.inputValue('#server'), 'team.example.com');
      assert.equal(await page.isHidden('#cancel'), true);
    });
  });

  it('a prefill with a saved workspace shows Cancel, which connects and opens the start URL', async () => {
    const workspace = await startWorkspace(answers.workspace());
    const bridge = saved(workspace.origin, { prefill: 'other.example.com', start: `${workspace.origin}/docs/1?x=1#top` });
    await withPage({ bridge }, async (page) => {
      await waitForScreen(page, 'setup');
      assert.equal(await page.inputValue('#server'), 'other.example.com');
      assert.equal(workspace.requests.length, 0);
      await page.click('#cancel');
      await page.waitForURL(`${workspace.origin}/docs/1?x=1#top`);
    }, [workspace]);
  });

  it('the setup query with a saved workspace fills its host and shows Cancel', async () => {
    const workspace = await startWorkspace(answers.workspace());
    await withPage({ bridge: saved(workspace.origin), query: '?setup=1' }, async (page) => {
      await waitForScreen(page, 'setup');
      assert.equal(await page.inputValue('#server'), workspace.host);
      assert.equal(await page.isVisible('#cancel'), true);
      await settle(page);
      assert.equal(workspace.requests.length, 0);
    }, [workspace]);
  });

  it('the offline query with a saved workspace shows offline at once; Retry connects', async () => {
    const workspace = await startWorkspace(answers.workspace());
    await withPage({ bridge: saved(workspace.origin), query: '?offline' }, async (page) => {
      await waitForScreen(page, 'offline');
      assert.equal(await page.textContent('#offline-text'), text('offlineText', { host: workspace.host }));
      await settle(page);
      assert.equal(workspace.requests.length, 0);
      await page.click('#retry');
      await page.waitForURL(workspace.origin + '/');
    }, [workspace]);
  });

  it('the offline query without a saved workspace shows setup', async () => {
    await withPage({ bridge: { launch: null, save: false }, query: '?offline=' }, async (page) => {
      await waitForScreen(page, 'setup');
    });
  });

  const reachable = [
    ['a workspace answer', answers.workspace()],
    ['status 500', answers.status(500)],
    ['an answer without CORS', answers.noCors()],
    ['a redirect', answers.redirect('/elsewhere')],
  ];
  for (const [name, answer] of reachable) {
    it(`a saved workspace giving ${name} is reachable and opened`, async () => {
      const workspace = await startWorkspace(answer);
      await withPage({ bridge: saved(workspace.origin) }, async (page) => {
        await page.waitForURL(workspace.origin + '/');
        const [info] = workspace.infoRequests();
        assert.equal(info.headers['cache-control'], 'no-cache');
      }, [workspace]);
    });
  }

  const starts = [
    ['under the origin', (origin) => `${origin}/docs/7`, (origin) => `${origin}/docs/7`],
    ['on another origin', () => 'https://elsewhere.example/docs', (origin) => `${origin}/`],
    ['on a longer host', (origin) => `${origin}0/docs`, (origin) => `${origin}/`],
    ['empty', () => '', (origin) => `${origin}/`],
  ];
  for (const [name, start, target] of starts) {
    it(`a start URL ${name}`, async () => {
      const workspace = await startWorkspace(answers.workspace());
      await withPage({ bridge: saved(workspace.origin, { start: start(workspace.origin) }) }, async (page) => {
        await page.waitForURL(target(workspace.origin));
      }, [workspace]);
    });
  }
});

describe('offline and recovery', { concurrency: 4 }, () => {
  it('an unreachable workspace shows offline; Change shows setup; Cancel tries again', async () => {
    const closed = await refusedOrigin();
    await withPage({ bridge: saved(closed.origin) }, async (page) => {
      await waitForScreen(page, 'offline');
      assert.equal(await page.textContent('#offline-text'), text('offlineText', { host: closed.host }));
      await page.click('#change');
      await waitForScreen(page, 'setup');
      assert.equal(await page.inputValue('#server'), closed.host);
      assert.equal(await page.isVisible('#cancel'), true);
      await page.click('#cancel');
      await waitForScreen(page, 'offline');
    });
  });

  it('every check reaches the server, even when its answer may be cached', async () => {
    const workspace = await startWorkspace(answers.cacheable());
    await withPage({ bridge: saved(workspace.origin) }, async (page) => {
      await page.waitForURL(workspace.origin + '/');
      await page.goto(`${pageServer.origin}/index.html`);
      await page.waitForURL(workspace.origin + '/');
      assert.equal(workspace.infoRequests().length, 2);
    }, [workspace]);
  });

  it('"online" reconnects only while the offline screen is shown', async () => {
    const workspace = await startWorkspace(answers.workspace());
    await withPage({ bridge: saved(workspace.origin), query: '?setup=1' }, async (page) => {
      await waitForScreen(page, 'setup');
      await page.evaluate(() => window.dispatchEvent(new Event('online')));
      await settle(page);
      assert.equal(workspace.requests.length, 0);

      await page.context().setOffline(true);
      await page.click('#cancel');
      await waitForScreen(page, 'offline');
      await page.context().setOffline(false);
      await page.waitForURL(workspace.origin + '/');
    }, [workspace]);
  });
});

describe('submitting', { concurrency: 4 }, () => {
  it('two quick submits send one probe', async () => {
    const workspace = await startWorkspace(answers.workspace());
    await withPage({ bridge: { launch: null, save: 'hang' } }, async (page) => {
      await waitForScreen(page, 'setup');
      await page.fill('#server', workspace.origin);
      await page.evaluate(() => {
        const form = document.getElementById('form');
        form.requestSubmit();
        form.requestSubmit();
      });
      await waitForBridgeCalls(page, 'set_workspace');
      await page.evaluate(() => document.getElementById('form').requestSubmit());
      await settle(page);
      assert.equal(workspace.infoRequests().length, 1);
      assert.equal(bridgeCalls(page, 'set_workspace').length, 1);
    }, [workspace]);
  });

  it('a submit while the page connects is ignored', async () => {
    const workspace = await startWorkspace(answers.silent());
    const bridge = saved(workspace.origin, { prefill: 'x.example.com' });
    await withPage({ bridge }, async (page) => {
      await waitForScreen(page, 'setup');
      await page.click('#cancel');
      await waitForScreen(page, 'connecting');
      await page.evaluate(() => document.getElementById('form').requestSubmit());
      await settle(page);
      assert.equal(workspace.infoRequests().length, 1);
      assert.equal(await page.textContent('#submit'), text('continue'));
    }, [workspace]);
  });

  it('the button shows Checking… and is disabled while the address is checked', async () => {
    const workspace = await startWorkspace(answers.silent());
    await withPage({ bridge: { launch: null, save: false } }, async (page) => {
      await waitForScreen(page, 'setup');
      await submitAddress(page, '');
      await waitForText(page, '#error', text('errEmpty'));
      await submitAddress(page, workspace.origin);
      await waitForText(page, '#submit', text('checking'));
      assert.equal(await page.isDisabled('#submit'), true);
      assert.equal(await page.textContent('#error'), '', 'the old error is cleared');
    }, [workspace]);
  });

  it('a save answered true keeps the button on Checking… and ignores later submits', async () => {
    const workspace = await startWorkspace(answers.workspace());
    await withPage({ bridge: { launch: null, save: true } }, async (page) => {
      await waitForScreen(page, 'setup');
      await submitAddress(page, workspace.origin);
      await waitForBridgeCalls(page, 'set_workspace');
      await settle(page);
      assert.equal(await page.textContent('#submit'), text('checking'));
      assert.equal(await page.isDisabled('#submit'), true);
      assert.equal(page.url(), `${pageServer.origin}/index.html`);
      await page.evaluate(() => document.getElementById('form').requestSubmit());
      await settle(page);
      assert.equal(workspace.infoRequests().length, 1);
    }, [workspace]);
  });

  const saves = [
    ['a rejected save', { reject: 'The workspace must use https://' }],
    ['a save that throws in the bridge', 'throw'],
  ];
  for (const [name, save] of saves) {
    it(`${name} shows errSave and enables the button again`, async () => {
      const workspace = await startWorkspace(answers.workspace());
      await withPage({ bridge: { launch: null, save } }, async (page) => {
        await waitForScreen(page, 'setup');
        await submitAddress(page, workspace.origin);
        await waitForText(page, '#error', text('errSave'));
        assert.equal(await page.isEnabled('#submit'), true);
        assert.equal(await page.textContent('#submit'), text('continue'));
      }, [workspace]);
    });
  }

  it('no bridge: a workspace found still cannot be saved', async () => {
    await withPage({ bridge: null }, async (page) => {
      await page.route(`**${INFO_PATH}`, (route) =>
        route.fulfill({
          status: 200,
          headers: { 'Access-Control-Allow-Origin': '*' },
          contentType: 'application/json',
          body: '{"product":"korvana-workspace"}',
        }),
      );
      await waitForScreen(page, 'setup');
      await submitAddress(page, 'workspace.example.com');
      await waitForText(page, '#error', text('errSave'));
    });
  });

  it('a save answered false opens the start URL read at load when it lies under the new origin', async () => {
    const workspace = await startWorkspace(answers.workspace());
    const bridge = {
      launch: { workspace: null, start: `${workspace.origin}/inbox`, prefill: workspace.origin },
      save: false,
    };
    await withPage({ bridge }, async (page) => {
      await waitForScreen(page, 'setup');
      await page.click('#submit');
      await page.waitForURL(`${workspace.origin}/inbox`);
    }, [workspace]);
  });
});

describe('style', () => {
  const colours = {
    light: { background: 'rgb(250, 250, 250)', ink: 'rgb(10, 10, 10)', soft: 'rgb(115, 115, 115)', line: 'rgb(212, 212, 212)', field: 'rgb(255, 255, 255)', btn: 'rgb(10, 10, 10)', btnInk: 'rgb(255, 255, 255)', err: 'rgb(185, 28, 28)' },
    dark: { background: 'rgb(10, 10, 10)', ink: 'rgb(237, 237, 237)', soft: 'rgb(163, 163, 163)', line: 'rgb(64, 64, 64)', field: 'rgb(23, 23, 23)', btn: 'rgb(237, 237, 237)', btnInk: 'rgb(10, 10, 10)', err: 'rgb(248, 113, 113)' },
  };
  for (const [scheme, expected] of Object.entries(colours)) {
    it(`${scheme} scheme colours`, async () => {
      await withPage({ bridge: null, context: { colorScheme: scheme } }, async (page) => {
        await waitForScreen(page, 'setup');
        const seen = await page.evaluate(() => {
          const style = (selector) => getComputedStyle(document.querySelector(selector));
          return {
            background: style('body').backgroundColor,
            ink: style('body').color,
            soft: style('#setup p').color,
            line: style('#server').borderTopColor,
            field: style('#server').backgroundColor,
            btn: style('#submit').backgroundColor,
            btnInk: style('#submit').color,
            err: style('#error').color,
          };
        });
        assert.deepEqual(seen, expected);
        const logo = await page.evaluate(() => [
          document.querySelector('.logo rect').getAttribute('fill'),
          document.querySelector('.logo path').getAttribute('stroke'),
        ]);
        assert.deepEqual(logo, ['#0a0a0a', '#fff']);
      });
    });
  }

  it('rules come in their order, and hidden beats every display value', async () => {
    await withPage({ bridge: { launch: null, save: false } }, async (page) => {
      await waitForScreen(page, 'setup');
      const layout = await page.evaluate(() => ({
        selectors: [...document.styleSheets[0].cssRules].map((rule) => rule.selectorText ?? rule.conditionText),
        hiddenDisplays: ['#cancel', 'form', '.row', 'main'].map((selector) => {
          const element = document.querySelector(selector);
          const wasHidden = element.hidden;
          element.hidden = true;
          const display = getComputedStyle(element).display;
          element.hidden = wasHidden;
          return display;
        }),
        errorHeight: document.getElementById('error').getBoundingClientRect().height,
        mainWidth: document.querySelector('main').getBoundingClientRect().width,
      }));
      assert.deepEqual(layout.selectors, [
        ':root', '(prefers-color-scheme: dark)', 'html, body', 'body', 'main', '.logo', 'h1', 'p',
        'form', 'label', 'input', '.row', 'button', 'button.ghost', 'button:disabled', '.err',
        '[hidden]',
      ]);
      assert.deepEqual(layout.hiddenDisplays, ['none', 'none', 'none', 'none']);
      assert.equal(layout.errorHeight, 13 * 1.5, 'an empty error line keeps one line of height');
      assert.equal(layout.mainWidth, 380);
    });
  });
});
