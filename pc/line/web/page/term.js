// The browser caller's terminal: an 80x25 PC screen on the line's WebSocket. The stream
// is CP437, decoded byte by byte with the program's own table; keys go out as a DOS
// caller's terminal sends them. It never reconnects by itself.
(async () => {
  'use strict';
  const state = document.getElementById('state');
  const say = (text) => { state.textContent = text; };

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
  term.open(document.getElementById('screen'));
  window.quilryTerm = term;  // for the browser test, and for a curious caller's console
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

  const sock = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/ws');
  sock.binaryType = 'arraybuffer';
  let open = false;
  sock.onopen = () => { open = true; say('connected'); };
  sock.onmessage = (e) => {
    // Each byte stands alone, so a frame boundary splits nothing; the terminal keeps an
    // escape sequence cut between frames.
    term.write(typeof e.data === 'string' ? e.data : decode(new Uint8Array(e.data)));
  };
  sock.onclose = () => {
    open = false;
    say('call ended');
    document.title = 'QUILRY: call ended';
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
  term.onData((data) => {
    if (!open) return;
    const bytes = encode(data);
    if (bytes.length) sock.send(new Uint8Array(bytes));
  });
})().catch((err) => {
  document.getElementById('state').textContent = 'cannot start the terminal: ' + err;
});
