// A browser caller on a ws: line: Debian's chromium, driven by playwright-core, opens the
// page quilry serves and plays a scenario by typed keys. At each prompt the terminal's
// buffer (xterm.js) must equal the console's screen dump (DOORPC_SCREEN, on SIGUSR1) in
// text and colour, row by row; a screenshot of each is kept in the artefact folder.
//
//   node caller.mjs SCENARIO QUILRY SAMPLE_LORD ARTEFACTS [CHROMIUM]
//
// SCENARIO: visit (adopt a child, the visit to its end), chat (the sysop's chat, the
// caller typing with Backspace), hangup (the page closes at a prompt: carrier lost).
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const [scenario, quilry, sampleLord, artefacts, chromiumArg] = process.argv.slice(2);
const failures = [];
const fail = (what) => { failures.push(what); console.error('FAIL: ' + what); };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function findChromium() {
  if (chromiumArg) return chromiumArg;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('chromium not found on PATH (apt-get install chromium)');
}

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

// A scratch drive C: with the sample LORD folder, the drop file naming COM1.
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quilry-web-'));
const lord = path.join(scratch, 'LORD');
fs.cpSync(sampleLord, lord, { recursive: true });
const info = fs.readFileSync(path.join(lord, 'INFO.1'), 'latin1').split('\r\n');
info[8] = '1';
fs.writeFileSync(path.join(lord, 'INFO.1'), info.join('\r\n'), 'latin1');
const playersBefore = fs.readFileSync(path.join(lord, 'PLAYER.DAT'));
const screenFile = path.join(scratch, 'screen.txt');
const logFile = path.join(scratch, 'quilry.log');
const keysFifo = path.join(scratch, 'keys');
execFileSync('mkfifo', [keysFifo]);
fs.mkdirSync(artefacts, { recursive: true });

const port = await freePort();
const env = {};
for (const [k, v] of Object.entries(process.env)) if (!k.startsWith('DOORPC_')) env[k] = v;
Object.assign(env, {
  DOORPC_COM1: `ws:127.0.0.1:${port}`, DOORPC_DRIVE_C: scratch, DOORPC_CONSOLE: 'none',
  DOORPC_SCREEN: screenFile, DOORPC_LOG: logFile, DOORPC_KEYS: keysFifo,
});
const door = spawn(quilry, ['1', 'C:\\LORD'], { cwd: lord, env, stdio: ['ignore', 'ignore', 'pipe'] });
let errors = '';
door.stderr.on('data', (d) => { errors += d; });
const ended = new Promise((resolve) => door.on('exit', (code, signal) => resolve({ code, signal })));
let keys = null;
fs.open(keysFifo, 'w', (err, fd) => { if (!err) keys = fd; });
const sysop = async (bytes) => {
  for (let i = 0; i < 100 && keys === null; ++i) await sleep(20);
  fs.writeSync(keys, bytes);
};

let context = null;
async function until(what, test, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await test();
    if (v) return v;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(25);
  }
}

try {
  await until('the waiting line', () => errors.includes(`waiting for a browser on http://127.0.0.1:${port}/`));
  context = await chromium.launchPersistentContext(path.join(scratch, 'profile'), {
    executablePath: findChromium(), headless: true,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
    viewport: { width: 760, height: 460 },
  });
  const page = context.pages()[0] || await context.newPage();
  page.on('pageerror', (e) => fail('page error: ' + e.message));
  await page.goto(`http://127.0.0.1:${port}/`);

  // The terminal's rows as text, and each cell's PC attribute.
  const buffer = () => page.evaluate(() => {
    const t = window.quilryTerm;
    if (!t) return null;
    const toPc = [0, 4, 2, 6, 1, 5, 3, 7];  // ANSI colour order to the PC's
    const b = t.buffer.active;
    const rows = [], attrs = [];
    for (let y = 0; y < t.rows; ++y) {
      const line = b.getLine(b.viewportY + y);
      let text = '', attr = [];
      for (let x = 0; x < t.cols; ++x) {
        const c = line.getCell(x);
        text += c.getChars() || ' ';
        let fg = c.isFgDefault() ? 7 : c.getFgColor();
        if (!c.isFgDefault() && fg < 8 && c.isBold()) fg += 8;
        let bg = c.isBgDefault() ? 0 : c.getBgColor();
        if (c.isInverse()) [fg, bg] = [bg, fg];
        const pcFg = toPc[fg & 7] | (fg & 8), pcBg = toPc[bg & 7];
        attr.push((c.isBlink() ? 0x80 : 0) | (pcBg << 4) | pcFg);
      }
      rows.push(text);
      attrs.push(attr);
    }
    return { rows, attrs, cursor: [b.cursorX, b.cursorY] };
  });
  const shows = async (text) => { const s = await buffer(); return s && s.rows.join('\n').includes(text) ? s : null; };

  // The console's dump: 25 rows of text, a blank line, 25 rows of attributes in hex.
  let dumps = 0;
  const dump = async () => {
    const before = fs.existsSync(screenFile) ? fs.statSync(screenFile).mtimeMs : 0;
    fs.rmSync(screenFile, { force: true });
    process.kill(door.pid, 'SIGUSR1');
    await until('the screen dump', () => fs.existsSync(screenFile) && fs.statSync(screenFile).mtimeMs >= before);
    const lines = fs.readFileSync(screenFile, 'utf8').split('\n');
    return {
      rows: lines.slice(0, 25),
      attrs: lines.slice(26, 51).map((l) => Array.from({ length: 80 }, (_, i) => parseInt(l.substr(i * 2, 2), 16))),
    };
  };
  // The caller's screen is the door's window: the console's last row is the sysop's status line.
  const CALLER_ROWS = 24;
  const compare = async (prompt) => {
    const s = await until(`"${prompt}" in the browser`, () => shows(prompt));
    await sleep(150);  // nothing more is on its way
    const seen = await buffer();
    const d = await dump();
    const name = `${scenario}-${++dumps}-${prompt.replace(/[^A-Za-z]+/g, '_')}`;
    await page.screenshot({ path: path.join(artefacts, name + '.png') });
    fs.writeFileSync(path.join(artefacts, name + '.txt'),
                     'browser:\n' + seen.rows.join('\n') + '\n\nconsole:\n' + d.rows.join('\n') + '\n');
    // The caller's screen has 25 rows and scrolls at the last; the console's window scrolls
    // at its 24th. Once the text has scrolled, the two are the same rows shifted: aligned at the prompt's row.
    const last = (rows) => rows.slice(0, CALLER_ROWS + 1).findLastIndex((r) => r.includes(prompt));
    const shift = last(seen.rows) - last(d.rows);
    if (shift < 0 || shift > 1) fail(`${name}: the prompt is on row ${last(seen.rows) + 1} in the browser, ${last(d.rows) + 1} on the console`);
    for (let cy = 0; cy < CALLER_ROWS; ++cy) {
      const y = cy + shift;
      if (y >= 25) break;
      // The chat's heading ends in "\e[K", which the console's interpreter takes as erasing
      // its whole row: the sysop's row stays blank, the caller's shows the heading.
      if (seen.rows[y].startsWith(' With a blinding FLASH!') && d.rows[cy].trim() === '') continue;
      if (seen.rows[y] !== d.rows[cy]) fail(`${name}: row ${cy + 1} text\n  browser: "${seen.rows[y]}"\n  console: "${d.rows[cy]}"`);
      for (let x = 0; x < 80; ++x) {
        // A blank cell shows its background alone: the terminal keeps no foreground for it.
        const mask = seen.rows[y][x] === ' ' && d.rows[cy][x] === ' ' ? 0xf0 : 0xff;
        if ((seen.attrs[y][x] & mask) !== (d.attrs[cy][x] & mask)) {
          fail(`${name}: row ${cy + 1} column ${x + 1} attribute browser ${seen.attrs[y][x].toString(16)} console ${d.attrs[cy][x].toString(16)}`);
          break;
        }
      }
    }
    return s;
  };
  const type = async (key) => { await page.keyboard.press(key); };
  const record = () => fs.readFileSync(path.join(lord, 'PLAYER.DAT')).subarray(0, 236);

  await page.locator('.xterm').click();
  await compare('Shall you enter?');
  if (scenario === 'visit') {
    await type('y');
    await compare('Can i help');
    await type('a');
    await compare('Fork over the money?');
    await type('Y');
    await compare('<MORE>');
    await type('Space');
    const end = await Promise.race([ended, sleep(10000).then(() => null)]);
    if (!end || end.code !== 0) fail('the visit did not end with exit code 0: ' + JSON.stringify(end));
    const r = record();
    if (r.readInt32LE(109) !== 750000 - 500000) fail('gold after adopting: ' + r.readInt32LE(109));
    if (r.readInt16LE(210) !== 3) fail('children after adopting: ' + r.readInt16LE(210));
    await until('"call ended" on the page', async () => (await page.textContent('#state')) === 'call ended');
  } else if (scenario === 'chat') {
    await sysop('\x1bOQ');  // F2: the sysop's chat
    await until('the chat', () => shows('\u00BB'));
    for (const k of ['h', 'e', 'l', 'p', 'Backspace', 'l', 'o']) await type(k);
    await compare('\u00BBhello');
    const s = await buffer();
    if (s.rows.join('\n').includes('hellp')) fail('Backspace did not take the p off');
    await sysop('\x1b');  // Esc ends the chat; the prompt takes it as no
    // (After the chat the console's cursor and the caller's stand on different rows, a
    // difference of the console's, not of the line: this screen is not compared.)
    await until('<MORE>', () => shows('<MORE>'));
    await page.screenshot({ path: path.join(artefacts, `${scenario}-${++dumps}-MORE.png`) });
    await type('Space');
    const end = await Promise.race([ended, sleep(10000).then(() => null)]);
    if (!end || end.code !== 0) fail('the chat visit did not end with exit code 0: ' + JSON.stringify(end));
  } else if (scenario === 'hangup') {
    await type('y');
    await compare('Can i help');
    await page.close();  // the browser goes away in the middle of the call
    const end = await Promise.race([ended, sleep(15000).then(() => null)]);
    if (!end || end.code !== 0) fail('a closed page did not end the call with exit code 0: ' + JSON.stringify(end));
    const log = fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8') : '';
    if (!log.includes('\tcarrier lost\t')) fail('the log does not say carrier lost: ' + JSON.stringify(log));
    const r = record();
    if (r[155] !== 0 || r[170] !== 0) fail(`state bytes after carrier loss: ${r[155]} ${r[170]}`);
    if (r.readInt32LE(109) !== playersBefore.readInt32LE(109)) fail('gold changed by a hang-up');
  } else {
    fail('unknown scenario ' + scenario);
  }
} catch (e) {
  fail(String(e && e.stack || e));
} finally {
  if (context) await context.close().catch(() => {});
  if (keys !== null) fs.closeSync(keys);
  if (door.exitCode === null && door.signalCode === null) door.kill('SIGKILL');
  await ended;
  if (failures.length) console.error('quilry said:\n' + errors);
  fs.rmSync(scratch, { recursive: true, force: true });
}
console.log(failures.length ? `${failures.length} failure(s)` : `${scenario}: passed`);
process.exit(failures.length ? 1 : 0);
