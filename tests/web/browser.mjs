// Debian's chromium, headless, found on PATH and driven by playwright-core
// from the playground's build (never a browser of its own download), with
// a fresh profile that is removed when it closes.
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';

function onPath(name) {
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    try {
      accessSync(join(dir, name), constants.X_OK);
      return join(dir, name);
    } catch {
      // not here
    }
  }
  throw new Error(`${name} is not on PATH`);
}

export async function launchChromium(nodeModules, options = {}) {
  const { chromium } = createRequire(join(nodeModules, 'noop.js'))('playwright-core');
  const profile = mkdtempSync(join(tmpdir(), 'korvel-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');  // chromium's sandbox refuses root
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: onPath('chromium'), headless: true, args, ...options,
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
