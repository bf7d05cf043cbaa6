// The browser caller's terminal: an 80x25 PC screen on the line's WebSocket, scaled to
// fit the window. The stream is CP437, decoded byte by byte with the program's own
// table; keys go out as a DOS caller's terminal sends them. The call's key comes in the
// address's fragment (#key=...), which the browser never sends, and goes out with the
// WebSocket's request. It never reconnects by itself.
(async () => {
  'use strict';
  const state = document.getElementById('state');
  const notice = document.getElementById('notice');
  const say = (text) => { state.textContent = text; };
  // A state the caller must not miss: over the screen, in large letters.
  const tell = (text, more = '') => {
    document.getElementById('notice-text').textContent = text;
    document.getElementById('notice-more').textContent = more;
    notice.hidden = false;
    say(text);
    document.title = 'QUILRY: ' + text;
  };

  const key = new URLSearchParams(location.hash.slice(1)).get('key') || '';
  // A tab that had this call and is loaded again (a reload) finds it ended: the door
  // takes one call, and it was this one.
  const had = 'quilry-call:' + key;
  if (sessionStorage.getItem(had)) {
    tell('call ended', 'this call is over; the board gives the next one a new address');
    return;
  }

  // The PC's 16 colours, in ANSI order (brown at 3); bold shows as bright.
  const pc = ['#000000', '#aa0000', '#00aa00', '#aa5500', '#0000aa', '#aa00aa', '#00aaaa', '#aaaaaa',
              '#555555', '#ff5555', '#55ff55', '#ffff55', '#5555ff', '#ff55ff', '#55ffff', '#ffffff'];
  const names = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'];
  const theme = { background: pc[0], foreground: pc[7], cursor: pc[7], cursorAccent: pc[0] };
  names.forEach((n, i) => {
    theme[n] = pc[i];
    theme['bright' + n[0].toUpperCase() + n.slice(1)] = pc[i + 8];
  });

  // The font first, so the grid is measured in it.
  const font = new FontFace('PxIbmVga9', 'url(vga9.ttf)');
  const [table] = await Promise.all([
    fetch('cp437.json').then((r) => r.json()),
    font.load().then((f) => document.fonts.add(f)),
  ]);
  const glyph = table.map((code) => String.fromCodePoint(code));
  const byteOf = new Map();
  table.forEach((code, b) => { if (b >= 0x20 && !byteOf.has(code)) byteOf.set(code, b); });

  const term = new Terminal({
    cols: 80, rows: 25, scrollback: 0, fontFamily: 'PxIbmVga9', fontSize: 16, lineHeight: 1,
    letterSpacing: 0, drawBoldTextInBrightColors: true, minimumContrastRatio: 1, theme,
    cursorBlink: true, customGlyphs: false, allowTransparency: false,
  });
  const frame = document.getElementById('frame');
  const screen = document.getElementById('screen');
  term.open(screen);
  window.quilryTerm = term;  // for the browser test, and for a curious caller's console

  // The whole grid in the window, as large as fits its width and height: no scrolling
  // either way, on a phone as on a desktop.
  const fit = () => {
    const grid = screen.querySelector('.xterm-screen') || screen;
    const w = grid.offsetWidth, h = grid.offsetHeight;
    if (!w || !h) return;
    const view = window.visualViewport;
    const width = (view ? view.width : window.innerWidth) - 8;
    const height = (view ? view.height : window.innerHeight) - document.getElementById('status').offsetHeight - 8;
    const scale = Math.max(0.1, Math.min(width / w, height / h));
    screen.style.transform = `scale(${scale})`;
    frame.style.width = Math.floor(w * scale) + 'px';
    frame.style.height = Math.floor(h * scale) + 'px';
    frame.style.marginTop = '4px';
  };
  fit();
  window.addEventListener('resize', fit);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', fit);
  // A tap anywhere on the screen brings up the phone's keyboard.
  frame.addEventListener('click', () => term.focus());
  term.focus();

  // Bytes as the PC terminal shows them: controls that move or sound act, the rest is a
  // glyph; a form feed clears the screen and homes the cursor.
  const acts = new Set([0x07, 0x08, 0x09, 0x0a, 0x0d, 0x1b]);
  const decode = (bytes) => {
    let out = '';
    for (const b of bytes) {
      if (b === 0x0c) out += '\x1b[2J\x1b[H';
      else if (acts.has(b)) out += String.fromCharCode(b);
      else out += glyph[b];
    }
    return out;
  };

  // Relative to the page: behind a proxy the page may live under any path.
  const address = new URL('ws?key=' + encodeURIComponent(key), location.href);
  const http = address.href;
  address.protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
  const sock = new WebSocket(address.href);
  sock.binaryType = 'arraybuffer';
  let open = false;
  sock.onopen = () => {
    open = true;
    sessionStorage.setItem(had, '1');
    say('connected');
    document.title = 'QUILRY';
  };
  sock.onmessage = (e) => {
    // Each byte stands alone, so a frame boundary splits nothing; the terminal keeps an
    // escape sequence cut between frames.
    term.write(typeof e.data === 'string' ? e.data : decode(new Uint8Array(e.data)));
  };
  sock.onclose = async () => {
    if (open) {
      open = false;
      tell('call ended', 'the door has hung up; this page does not call again');
      return;
    }
    // Refused: the browser does not say why, so the same address is asked plainly; the
    // line gives its reason ("the line is busy: ...", "the key was refused: ...").
    try {
      const r = await fetch(http, { cache: 'no-store' });
      const reason = (await r.text()).trim();
      if (r.status === 503 || r.status === 403) {
        const [head, ...rest] = reason.split(': ');
        tell(head, rest.join(': '));
      } else {
        tell('the door did not take the call', reason);
      }
    } catch (err) {
      tell('call ended', 'the door is not there any more');
    }
  };

  // Keys: Enter as CR, Backspace as BS, arrows as ANSI cursor keys; a printable character
  // as its CP437 byte; what a DOS caller could not send is dropped.
  const passes = new Set(['\x1b[A', '\x1b[B', '\x1b[C', '\x1b[D']);
  const encode = (data) => {
    if (passes.has(data)) return Array.from(data, (c) => c.charCodeAt(0));
    if (data === '\x1bOA' || data === '\x1bOB' || data === '\x1bOC' || data === '\x1bOD')
      return [0x1b, 0x5b, data.charCodeAt(2)];
    if (data.length > 1 && data[0] === '\x1b') return [];  // function and editing keys
    const out = [];
    for (const ch of data) {
      const code = ch.codePointAt(0);
      if (code === 0x7f) out.push(0x08);
      else if (code < 0x20) out.push(code);
      else if (byteOf.has(code)) out.push(byteOf.get(code));
    }
    return out;
  };
  // A paste goes in messages of 4 KiB, so the longest one stays well inside the line's
  // limit on a message.
  const PIECE = 4096;
  term.onData((data) => {
    if (!open) return;
    const bytes = encode(data);
    for (let i = 0; i < bytes.length; i += PIECE)
      sock.send(new Uint8Array(bytes.slice(i, i + PIECE)));
  });
})().catch((err) => {
  document.getElementById('state').textContent = 'cannot start the terminal: ' + err;
});
