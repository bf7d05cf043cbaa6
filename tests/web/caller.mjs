// A browser caller on a ws: line: Debian's chromium, driven by playwright-core, opens the
// page quilry serves and plays a scenario by typed keys. At each prompt the terminal's
// buffer (xterm.js) must equal the console's screen dump (DOORPC_SCREEN, on SIGUSR1) in
// text and colour, row by row; a screenshot of each is kept in the artefact folder.
//
//   node caller.mjs SCENARIO QUILRY SAMPLE_LORD ARTEFACTS [CHROMIUM] [SITE]
//
// SITE: the README (its nginx site is the block that begins with the site's file name) or
// a site file as shipped (*.conf).
//
// SCENARIO: visit (adopt a child, the visit to its end), chat (the sysop's chat, the
// caller typing with Backspace), hangup (the page closes at a prompt: carrier lost), fit
// (a phone's 390x844 with touch and a 1920x1080 window: the whole grid in view, no
// horizontal scroll, a tap brings up the keyboard), busy (a second browser hears the line
// is busy), reload (a reload during the call says the call ended), local (a local call
// with COM1 on ws: says no caller is expected), nginx (two nodes behind the README's
// nginx site (or the shipped one) over https and wss: node 2 is played with its key while node 1 waits; a
// wrong key, a foreign Host and a foreign Origin are refused through the proxy).
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import https from 'node:https';
import crypto from 'node:crypto';
import { chromium } from 'playwright-core';

const [scenario, quilry, sampleLord, artefacts, chromiumArg, readme] = process.argv.slice(2);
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

// A scratch drive C: with the sample LORD folder, the drop files naming COM1 (node 1, and
// node 2 for the same player).
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quilry-web-'));
const lord = path.join(scratch, 'LORD');
fs.cpSync(sampleLord, lord, { recursive: true });
const info = fs.readFileSync(path.join(lord, 'INFO.1'), 'latin1').split('\r\n');
info[8] = scenario === 'local' ? '0' : '1';
fs.writeFileSync(path.join(lord, 'INFO.1'), info.join('\r\n'), 'latin1');
fs.writeFileSync(path.join(lord, 'INFO.2'), info.join('\r\n'), 'latin1');
const playersBefore = fs.readFileSync(path.join(lord, 'PLAYER.DAT'));
fs.mkdirSync(artefacts, { recursive: true });

async function until(what, test, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await test();
    if (v) return v;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(25);
  }
}

// One door: QUILRY for a node, its console none, the screen dump, the log and the
// sysop's keys in files of its own.
const doors = [];
class Door {
  constructor(node, com1) {
    this.node = node;
    this.screenFile = path.join(scratch, `screen.${node}.${doors.length}`);
    this.logFile = path.join(scratch, `quilry.${node}.log`);
    this.urlFile = path.join(scratch, `caller.${node}.${doors.length}.url`);
    const keysFifo = path.join(scratch, `keys.${node}.${doors.length}`);
    execFileSync('mkfifo', [keysFifo]);
    const env = {};
    for (const [k, v] of Object.entries(process.env)) if (!k.startsWith('DOORPC_')) env[k] = v;
    Object.assign(env, {
      DOORPC_COM1: com1, DOORPC_DRIVE_C: scratch, DOORPC_CONSOLE: 'none',
      DOORPC_SCREEN: this.screenFile, DOORPC_LOG: this.logFile, DOORPC_KEYS: keysFifo,
    });
    this.proc = spawn(quilry, [String(node), 'C:\\LORD'], { cwd: lord, env, stdio: ['ignore', 'ignore', 'pipe'] });
    this.errors = '';
    this.proc.stderr.on('data', (d) => { this.errors += d; });
    this.ended = new Promise((resolve) => this.proc.on('exit', (code, signal) => resolve({ code, signal })));
    this.keys = null;
    fs.open(keysFifo, 'w', (err, fd) => { if (!err) this.keys = fd; });
    doors.push(this);
  }
  async sysop(bytes) {
    for (let i = 0; i < 100 && this.keys === null; ++i) await sleep(20);
    fs.writeSync(this.keys, bytes);
  }
  running() { return this.proc.exitCode === null && this.proc.signalCode === null; }
  async end(ms = 15000) { return Promise.race([this.ended, sleep(ms).then(() => null)]); }
  // The caller's address the door wrote (url=), once it waits.
  async url() {
    await until('the waiting line', () => this.errors.includes('waiting for a browser'));
    return fs.readFileSync(this.urlFile, 'utf8').trim();
  }
}

let browser = null;
async function newPage(options = {}) {
  if (!browser) {
    browser = await chromium.launch({
      executablePath: findChromium(), headless: true,
      args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
             '--disable-component-update', '--disable-sync'],
    });
  }
  const context = await browser.newContext({ viewport: { width: 760, height: 460 }, ...options });
  const page = await context.newPage();
  page.on('pageerror', (e) => fail('page error: ' + e.message));
  return page;
}

// The terminal's rows as text, and each cell's PC attribute.
const buffer = (page) => page.evaluate(() => {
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
const shows = async (page, text) => { const s = await buffer(page); return s && s.rows.join('\n').includes(text) ? s : null; };
// The state the page tells the caller over the screen ("" while there is none).
const notice = (page) => page.evaluate(() => {
  const n = document.getElementById('notice');
  return n && !n.hidden ? document.getElementById('notice-text').textContent : '';
});

// The console's dump: 25 rows of text, a blank line, 25 rows of attributes in hex.
let dumps = 0;
const dump = async (door) => {
  const before = fs.existsSync(door.screenFile) ? fs.statSync(door.screenFile).mtimeMs : 0;
  fs.rmSync(door.screenFile, { force: true });
  process.kill(door.proc.pid, 'SIGUSR1');
  await until('the screen dump', () => fs.existsSync(door.screenFile) && fs.statSync(door.screenFile).mtimeMs >= before);
  const lines = fs.readFileSync(door.screenFile, 'utf8').split('\n');
  return {
    rows: lines.slice(0, 25),
    attrs: lines.slice(26, 51).map((l) => Array.from({ length: 80 }, (_, i) => parseInt(l.substr(i * 2, 2), 16))),
  };
};
// The caller's screen is the door's window: the console's last row is the sysop's status line.
const CALLER_ROWS = 24;
const compare = async (page, door, prompt) => {
  const s = await until(`"${prompt}" in the browser`, () => shows(page, prompt));
  await sleep(150);  // nothing more is on its way
  const seen = await buffer(page);
  const d = await dump(door);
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
const record = () => fs.readFileSync(path.join(lord, 'PLAYER.DAT')).subarray(0, 236);

// The visit to its end: adopt a child, MORE, back to LORD; compared at each prompt.
async function playVisit(page, door) {
  await page.locator('#frame').click();
  await compare(page, door, 'Shall you enter?');
  await page.keyboard.press('y');
  await compare(page, door, 'Can i help');
  await page.keyboard.press('a');
  await compare(page, door, 'Fork over the money?');
  await page.keyboard.press('Y');
  await compare(page, door, '<MORE>');
  await page.keyboard.press('Space');
  const end = await door.end(10000);
  if (!end || end.code !== 0) fail('the visit did not end with exit code 0: ' + JSON.stringify(end));
  const r = record();
  if (r.readInt32LE(109) !== 750000 - 500000) fail('gold after adopting: ' + r.readInt32LE(109));
  if (r.readInt16LE(210) !== 3) fail('children after adopting: ' + r.readInt16LE(210));
  await until('"call ended" on the page', async () => (await notice(page)) === 'call ended');
}

// A door on a loopback port that writes its caller's address into a file (url=).
async function startTcpDoor() {
  const port = await freePort();
  const urlFile = path.join(scratch, `caller.${doors.length}.url`);
  const door = new Door(1, `ws:127.0.0.1:${port},url=${urlFile}`);
  door.urlFile = urlFile;
  return door;
}

// An HTTPS request through the proxy; its status and body.
function httpsGet(port, target, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = https.request({ host: '127.0.0.1', port, path: target, headers, rejectUnauthorized: false },
                              (res) => {
                                let body = '';
                                res.on('data', (d) => { body += d; });
                                res.on('end', () => resolve({ status: res.statusCode, body }));
                              });
    req.on('error', reject);
    req.end();
  });
}

// The README's nginx site for every node, with this test's folders, certificate and port
// in place of the board's, inside a main configuration of the test's own.
function nginxConfig(port, sockets, cert, key) {
  let site;
  if (readme.endsWith('.conf')) {
    site = fs.readFileSync(readme, 'utf8');  // a site file as it is shipped
  } else {
    const text = fs.readFileSync(readme, 'utf8').split('\n');
    const start = text.findIndex((l) => l.startsWith('    # /etc/nginx/sites-available/quilry'));
    if (start < 0) throw new Error('the README has no nginx site');
    const block = [];
    for (let i = start + 1; i < text.length && (text[i].startsWith('    ') || text[i] === ''); ++i) block.push(text[i].slice(4));
    site = block.join('\n');
  }
  site = site
    .replaceAll('/run/quilry/', sockets + '/')
    .replace(/listen 443 ssl;/, `listen 127.0.0.1:${port} ssl;`)
    .replace(/ssl_certificate .*;/, `ssl_certificate ${cert};`)
    .replace(/ssl_certificate_key .*;/, `ssl_certificate_key ${key};`);
  const temp = (name) => path.join(scratch, 'nginx', name);
  return `user nobody nogroup;
worker_processes 1;
daemon off;
pid ${temp('nginx.pid')};
events { worker_connections 64; }
http {
  access_log ${temp('access.log')};
  client_body_temp_path ${temp('body')};
  proxy_temp_path ${temp('proxy')};
  fastcgi_temp_path ${temp('fastcgi')};
  uwsgi_temp_path ${temp('uwsgi')};
  scgi_temp_path ${temp('scgi')};
${site}
}
`;
}

let proxy = null;
try {
  if (['visit', 'chat', 'hangup', 'busy', 'reload'].includes(scenario)) {
    const door = await startTcpDoor();
    const url = await door.url();
    if (!/#key=[0-9a-f]{32}$/.test(url)) fail('the caller\'s address carries no key: ' + url);
    if (door.errors.includes(url.split('#key=')[1])) fail('the key is on the sysop\'s line with url= given');
    const page = await newPage();
    await page.goto(url);
    if (scenario === 'visit') {
      await playVisit(page, door);
    } else if (scenario === 'chat') {
      await page.locator('#frame').click();
      await compare(page, door, 'Shall you enter?');
      await door.sysop('\x1bOQ');  // F2: the sysop's chat
      await until('the chat', () => shows(page, '\u00BB'));
      for (const k of ['h', 'e', 'l', 'p', 'Backspace', 'l', 'o']) await page.keyboard.press(k);
      await compare(page, door, '\u00BBhello');
      const s = await buffer(page);
      if (s.rows.join('\n').includes('hellp')) fail('Backspace did not take the p off');
      await door.sysop('\x1b');  // Esc ends the chat; the prompt takes it as no
      // (After the chat the console's cursor and the caller's stand on different rows, a
      // difference of the console's, not of the line: this screen is not compared.)
      await until('<MORE>', () => shows(page, '<MORE>'));
      await page.screenshot({ path: path.join(artefacts, `${scenario}-${++dumps}-MORE.png`) });
      await page.keyboard.press('Space');
      const end = await door.end(10000);
      if (!end || end.code !== 0) fail('the chat visit did not end with exit code 0: ' + JSON.stringify(end));
    } else if (scenario === 'hangup' || scenario === 'reload') {
      await page.locator('#frame').click();
      await compare(page, door, 'Shall you enter?');
      await page.keyboard.press('y');
      await compare(page, door, 'Can i help');
      if (scenario === 'hangup') {
        await page.close();  // the browser goes away in the middle of the call
      } else {
        await page.reload();
        await until('"call ended" after the reload', async () => (await notice(page)) === 'call ended');
        await page.screenshot({ path: path.join(artefacts, 'reload-call-ended.png') });
      }
      const end = await door.end();
      if (!end || end.code !== 0) fail('the page gone did not end the call with exit code 0: ' + JSON.stringify(end));
      const log = fs.existsSync(door.logFile) ? fs.readFileSync(door.logFile, 'utf8') : '';
      if (!log.includes('\tcarrier lost\t')) fail('the log does not say carrier lost: ' + JSON.stringify(log));
      const r = record();
      if (r[155] !== 0 || r[170] !== 0) fail(`state bytes after carrier loss: ${r[155]} ${r[170]}`);
      if (r.readInt32LE(109) !== playersBefore.readInt32LE(109)) fail('gold changed by a hang-up');
    } else if (scenario === 'busy') {
      await until('the first prompt', () => shows(page, 'Shall you enter?'));
      const second = await newPage();
      await second.goto(url);
      await until('"the line is busy" in the second browser', async () => (await notice(second)) === 'the line is busy');
      await second.screenshot({ path: path.join(artefacts, 'busy.png') });
      if (!(await shows(page, 'Shall you enter?'))) fail('the caller lost the screen');
      if (!door.running()) fail('the call ended');
      await page.close();  // the caller hangs up
      await door.end();
      const log = fs.readFileSync(door.logFile, 'utf8');
      if (!log.includes('COM1: 1 upgrade refused')) fail('the log does not count the refusal: ' + log);
    }
  } else if (scenario === 'fit') {
    // Each window size with a call of its own.
    for (const [w, h, touch] of [[390, 844, true], [1920, 1080, false]]) {
      const door = await startTcpDoor();
      const url = await door.url();
      const page = await newPage({ viewport: { width: w, height: h }, hasTouch: touch, isMobile: touch,
                                   deviceScaleFactor: touch ? 3 : 1 });
      await page.goto(url);
      await until('the first prompt', () => shows(page, 'Shall you enter?'));
      await sleep(200);  // fitted on its font's load
      const m = await page.evaluate(() => {
        const r = document.querySelector('.xterm-screen').getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width,
                 vw: window.innerWidth, vh: window.innerHeight,
                 scroll: document.documentElement.scrollWidth, client: document.documentElement.clientWidth };
      });
      const name = `fit-${w}x${h}`;
      await page.screenshot({ path: path.join(artefacts, name + '.png') });
      fs.writeFileSync(path.join(artefacts, name + '.json'), JSON.stringify(m, null, 1) + '\n');
      if (m.vw !== w) fail(`${name}: laid out ${m.vw} px wide`);
      if (m.left < 0 || m.top < 0 || m.right > m.vw + 0.5 || m.bottom > m.vh + 0.5)
        fail(`${name}: the grid is not all in view: ${JSON.stringify(m)}`);
      if (m.scroll > m.client) fail(`${name}: it scrolls sideways: ${m.scroll} > ${m.client}`);
      if (m.width < 0.9 * Math.min(m.vw, (m.vh * 720) / 400)) fail(`${name}: the grid does not fill the window: ${JSON.stringify(m)}`);
      if (touch) {
        await page.tap('#frame');
        const focused = await page.evaluate(() => document.activeElement && document.activeElement.className);
        if (!String(focused).includes('xterm-helper-textarea')) fail(`${name}: a tap leaves the keyboard down (focus on ${focused})`);
      }
      await page.context().close();  // the caller hangs up
      const end = await door.end();
      if (!end || end.code !== 0) fail(`${name}: the call did not end with exit code 0: ` + JSON.stringify(end));
    }
  } else if (scenario === 'local') {
    const port = await freePort();
    const door = new Door(1, `ws:127.0.0.1:${port}`);
    const page = await newPage();
    await until('the page', async () => {
      try { await page.goto(`http://127.0.0.1:${port}/#key=0123456789abcdef0123456789abcdef`); return true; } catch { return false; }
    });
    await until('"no caller is expected"', async () => (await notice(page)) === 'no caller is expected on this line');
    await page.screenshot({ path: path.join(artefacts, 'local.png') });
    if (!door.running()) fail('the local call ended');
    process.kill(door.proc.pid, 'SIGTERM');
    await door.end();
  } else if (scenario === 'nginx') {
    // The board's sockets in a folder of the proxy's group (setgid), so each socket is
    // the group's; the proxy's workers run as nobody.
    fs.chmodSync(scratch, 0o711);
    const sockets = path.join(scratch, 'sockets');
    fs.mkdirSync(sockets);
    execFileSync('chgrp', ['nogroup', sockets]);
    fs.chmodSync(sockets, 0o2770);
    for (const d of ['nginx', 'nginx/body', 'nginx/proxy']) fs.mkdirSync(path.join(scratch, d));
    const cert = path.join(scratch, 'nginx', 'cert.pem'), certKey = path.join(scratch, 'nginx', 'key.pem');
    execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', certKey, '-out', cert,
                             '-days', '1', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1'],
                 { stdio: 'ignore' });
    const port = await freePort();
    const conf = path.join(scratch, 'nginx', 'nginx.conf');
    fs.writeFileSync(conf, nginxConfig(port, sockets, cert, certKey));
    // Each node's key made by the board, in a file only the door's user reads.
    const keys = [1, 2].map((n) => {
      const k = crypto.randomBytes(16).toString('hex');
      fs.writeFileSync(path.join(scratch, `node${n}.key`), k + '\n', { mode: 0o600 });
      return k;
    });
    const nodes = [1, 2].map((n) => new Door(n, `ws:unix:${sockets}/node${n}.sock,key=${scratch}/node${n}.key,host=127.0.0.1`));
    for (const d of nodes) await until(`node ${d.node} waiting`, () => d.errors.includes('waiting for a browser'));
    proxy = spawn('nginx', ['-p', path.join(scratch, 'nginx'), '-c', conf, '-e', path.join(scratch, 'nginx', 'error.log')],
                  { stdio: ['ignore', 'ignore', 'pipe'] });
    let proxyErrors = '';
    proxy.stderr.on('data', (d) => { proxyErrors += d; });
    await until('the proxy', async () => {
      try { return (await httpsGet(port, '/node/2/')).status === 200; } catch { return false; }
    }, 10000).catch((e) => { throw new Error(e.message + ': ' + proxyErrors); });

    // Through the proxy: a Host the board does not list, and an upgrade from a page elsewhere.
    const foreign = await httpsGet(port, `/node/1/ws?key=${keys[0]}`, { Host: 'rebound.example' });
    if (foreign.status !== 403) fail('a foreign Host through the proxy: ' + foreign.status + ' ' + foreign.body);
    const upgrade = { Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13',
                      'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==' };
    const elsewhere = await httpsGet(port, `/node/1/ws?key=${keys[0]}`, { ...upgrade, Origin: 'https://elsewhere.example' });
    if (elsewhere.status !== 403) fail('a foreign Origin through the proxy: ' + elsewhere.status);
    // A browser with another call's key on node 1.
    const wrong = await newPage({ ignoreHTTPSErrors: true });
    await wrong.goto(`https://127.0.0.1:${port}/node/1/#key=${keys[1]}`);
    await until('the refused key', async () => (await notice(wrong)) === 'the key was refused');
    await wrong.screenshot({ path: path.join(artefacts, 'nginx-refused.png') });

    // Node 2 is played over wss while node 1 waits.
    const page = await newPage({ ignoreHTTPSErrors: true });
    await page.goto(`https://127.0.0.1:${port}/node/2/#key=${keys[1]}`);
    const protocol = await page.evaluate(() => location.protocol);
    if (protocol !== 'https:') fail('the page is not on https: ' + protocol);
    await playVisit(page, nodes[1]);
    if (!nodes[0].running()) fail('node 1 stopped waiting');
    const log2 = fs.readFileSync(nodes[1].logFile, 'utf8');
    if (!log2.includes('\tvisit done\t') || !log2.includes('\t127.0.0.1\t'))
      fail('node 2\'s log line does not name the browser the proxy saw: ' + log2);
    process.kill(nodes[0].proc.pid, 'SIGTERM');
    const end1 = await nodes[0].end();
    if (!end1 || end1.code !== 1) fail('node 1 did not stop waiting with exit code 1: ' + JSON.stringify(end1));
    const log1 = fs.readFileSync(nodes[0].logFile, 'utf8');
    if (!log1.includes('stopped waiting') || !log1.includes('upgrades refused'))
      fail('node 1\'s log line: ' + log1);
    for (const n of [1, 2])
      if (fs.existsSync(path.join(sockets, `node${n}.sock`))) fail(`node ${n}'s socket is left behind`);
  } else {
    fail('unknown scenario ' + scenario);
  }
} catch (e) {
  fail(String(e && e.stack || e));
} finally {
  if (browser) await browser.close().catch(() => {});
  if (proxy) { proxy.kill('SIGTERM'); await new Promise((r) => proxy.exitCode !== null ? r() : proxy.on('exit', r)); }
  for (const d of doors) {
    if (d.keys !== null) fs.closeSync(d.keys);
    if (d.running()) d.proc.kill('SIGKILL');
    await d.ended;
  }
  if (failures.length) for (const d of doors) console.error(`quilry (node ${d.node}) said:\n` + d.errors);
  fs.rmSync(scratch, { recursive: true, force: true });
}
console.log(failures.length ? `${failures.length} failure(s)` : `${scenario}: passed`);
process.exit(failures.length ? 1 : 0);
