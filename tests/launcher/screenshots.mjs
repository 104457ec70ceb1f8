// Screenshots of the launcher page's three screens in the light and dark schemes.
// Usage: node screenshots.mjs [output folder]   (default: build/launcher-screenshots in the checkout)
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  answers,
  launchBrowser,
  openLauncher,
  startPageServer,
  startWorkspace,
  waitForScreen,
} from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const outputDir = path.resolve(
  process.argv[2] ?? process.env.KORVANA_SCREENSHOT_DIR ?? path.join(here, '../../build/launcher-screenshots'),
);
const VIEWPORT = { width: 800, height: 600 };

const browser = await launchBrowser();
const pageServer = await startPageServer();
// A workspace that never answers keeps the page on its connecting screen.
const silent = await startWorkspace(answers.silent());
const savedWorkspace = {
  launch: { workspace: { origin: 'https://workspace.example.com', authHost: null, officeHost: null } },
  save: false,
};

const screens = [
  { name: 'setup', options: { bridge: { launch: null, save: false } } },
  {
    name: 'connecting',
    options: { bridge: { launch: { workspace: { origin: silent.origin } }, save: false } },
  },
  { name: 'offline', options: { bridge: savedWorkspace, query: '?offline' } },
];

try {
  await mkdir(outputDir, { recursive: true });
  for (const colorScheme of ['light', 'dark']) {
    for (const screen of screens) {
      const page = await openLauncher(browser, pageServer, {
        ...screen.options,
        context: { colorScheme, viewport: VIEWPORT },
      });
      await waitForScreen(page, screen.name);
      const file = path.join(outputDir, `${screen.name}-${colorScheme}.png`);
      await page.screenshot({ path: file });
      console.log(file);
      await page.closeContext();
    }
  }
} finally {
  await browser.close();
  await pageServer.close();
  await silent.close();
}
