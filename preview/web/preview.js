// The page's side of the module: it turns the form into pdf417-encode's own
// flags, hands them with the message bytes to the module, and shows what
// comes back.  The records, the texts and the files are all the module's.
'use strict';

const MM_PER_INCH = 25.4;
const Kind = { Image: 0, Refused: 1, Usage: 2, Error: 3 };
const Text = { Explanation: 0, Params: 1, Notes: 2, StatusName: 3 };

const $ = (id) => document.getElementById(id);

// Lengths are kept in inches as entered or converted once, so that a change
// of units alone never changes what is sent.
const lengths = { 'module-width': null, 'row-height': null, width: null, height: null };

const state = {
    module: null,
    outcome: 0, // the module's pointer, freed when replaced
    fileBytes: null,
    lastFlags: [],
    timing: { loadMs: null, lastEncodeMs: null },
    updates: 0,
};

function units() { return $('units').value; }

function formatLength(inches) {
    if (inches === null) return '';
    const shown = units() === 'mm' ? inches * MM_PER_INCH : inches;
    return String(Number(shown.toPrecision(12)));
}

// A field's text as a number, or null for empty; NaN for text that is not one.
function fieldNumber(id) {
    const text = $(id).value.trim();
    return text === '' ? null : Number(text);
}

function readLength(id) {
    const v = fieldNumber(id);
    if (v === null || Number.isNaN(v)) return v;
    return units() === 'mm' ? v / MM_PER_INCH : v;
}

// The tool reads its own numbers; text that is no number goes as typed, so
// that the tool's parser says what is wrong with it.
function numberFlag(flags, flag, value, text) {
    if (value === null) return;
    flags.push(flag, Number.isNaN(value) ? text : String(value));
}

function buildFlags() {
    // --params-only sends the raw records alone; the tool refuses settings beside it.
    if ($('params-only').checked) {
        const only = ['--params-only'];
        for (const line of $('raw').value.split('\n'))
            if (line.trim() !== '') only.push('--param', line.trim());
        if (source() === 'file' && $('strip-newline').checked) only.push('--strip-newline');
        return only;
    }
    const flags = ['--scheme', $('scheme').value];
    numberFlag(flags, '--resolution', fieldNumber('resolution'), $('resolution').value.trim());
    for (const [id, flag] of [['module-width', '--module-width'], ['row-height', '--row-height'],
                              ['width', '--width'], ['height', '--height']]) {
        const v = lengths[id];
        numberFlag(flags, flag, v, $(id).value.trim());
    }
    flags.push('--ecc', $('ecc').value);
    for (const [id, flag] of [['xshave', '--xshave'], ['yshave', '--yshave']])
        numberFlag(flags, flag, fieldNumber(id), $(id).value.trim());
    if ($('reader-init').checked) flags.push('--reader-init');
    for (const line of $('raw').value.split('\n'))
        if (line.trim() !== '') flags.push('--param', line.trim());
    if (source() === 'file' && $('strip-newline').checked) flags.push('--strip-newline');
    return flags;
}

function source() { return document.querySelector('input[name=source]:checked').value; }

function messageBytes() {
    if (source() === 'file') return state.fileBytes || new Uint8Array(0);
    return new TextEncoder().encode($('text').value);
}

// ---- the module -----------------------------------------------------------

function withBytes(m, bytes, use) {
    const ptr = m._malloc(Math.max(bytes.length, 1));
    if (ptr === 0) throw new Error('out of memory');
    try {
        m.HEAPU8.set(bytes, ptr);
        return use(ptr);
    } finally {
        m._free(ptr);
    }
}

function encodeFlags(flags) {
    const parts = flags.map((f) => new TextEncoder().encode(f));
    const all = new Uint8Array(parts.reduce((n, p) => n + p.length + 1, 0));
    let at = 0;
    for (const p of parts) { all.set(p, at); at += p.length + 1; }
    return all;
}

function run(flags, message) {
    const m = state.module;
    const outcome = withBytes(m, encodeFlags(flags), (f) =>
        withBytes(m, message, (msg) => m._PreviewRun(f, flags.length, msg, message.length)));
    if (outcome === 0) throw new Error('the module ran out of memory');
    if (state.outcome) m._PreviewFree(state.outcome);
    state.outcome = outcome;
    return outcome;
}

function text(o, which) { return state.module.UTF8ToString(state.module._PreviewText(o, which)); }

// The bytes pdf417-encode writes for the current image, or an Error.
function fileBytes(format) {
    const m = state.module;
    if (!state.outcome || m._PreviewKind(state.outcome) !== Kind.Image) throw new Error('no image');
    const b = withBytes(m, new TextEncoder().encode(format + '\0'), (f) => m._PreviewWrite(state.outcome, f));
    if (b === 0) throw new Error('the module ran out of memory');
    try {
        const error = m.UTF8ToString(m._PreviewBytesError(b));
        if (error) throw new Error(error);
        const ptr = m._PreviewBytesData(b);
        return m.HEAPU8.slice(ptr, ptr + m._PreviewBytesSize(b));
    } finally {
        m._PreviewBytesFree(b);
    }
}

// ---- showing it -------------------------------------------------------------

function drawImage(o) {
    const m = state.module;
    const w = m._PreviewWidth(o);
    const h = m._PreviewHeight(o);
    const bits = m._PreviewBits(o);
    const rowBytes = (w + 7) >> 3;
    const canvas = $('symbol');
    canvas.width = w;
    canvas.height = h;
    const ctx = canvas.getContext('2d');
    const pixels = ctx.createImageData(w, h);
    const out = new Uint32Array(pixels.data.buffer);
    const heap = m.HEAPU8;
    // A set bit is background.
    const white = 0xffffffff, black = 0xff000000;
    for (let y = 0; y < h; ++y) {
        const row = bits + y * rowBytes;
        const line = y * w;
        for (let x = 0; x < w; ++x)
            out[line + x] = (heap[row + (x >> 3)] & (0x80 >> (x & 7))) ? white : black;
    }
    ctx.putImageData(pixels, 0, 0);
    applyZoom();
    return { w, h };
}

function applyZoom() {
    const canvas = $('symbol');
    const z = Number($('zoom').value);
    // Whole screen pixels per image pixel, whatever the page's zoom.
    const ratio = window.devicePixelRatio || 1;
    canvas.style.width = (canvas.width * z / ratio) + 'px';
    canvas.style.height = (canvas.height * z / ratio) + 'px';
}

function describeSize(w, h, ppi) {
    let s = `${w} × ${h} pixels`;
    if (Number.isFinite(ppi) && ppi > 0) {
        const f = (px) => units() === 'mm' ? (px / ppi * MM_PER_INCH).toFixed(2) + ' mm'
                                            : (px / ppi).toFixed(3) + ' in';
        s += `, ${f(w)} × ${f(h)} at ${ppi} dpi`;
    }
    return s;
}

function shellQuote(s) { return /^[\w@%+=:,./-]+$/.test(s) ? s : "'" + s.replace(/'/g, "'\\''") + "'"; }

function showCommand(flags) {
    const message = source() === 'file' ? ['-i', shellQuote($('file').files[0] ? $('file').files[0].name : 'FILE')]
                                        : ['--', shellQuote($('text').value)];
    $('command').textContent = ['pdf417-encode', ...flags.map(shellQuote), '-o', 'symbol.png', ...message].join(' ');
}

function update() {
    if (!state.module) return;
    const started = performance.now();
    const flags = buildFlags();
    const message = messageBytes();
    state.lastFlags = flags;
    $('message-size').textContent = `${message.length} bytes (the tool reads at most ${state.module._PreviewMaxMessageBytes()})`;
    const o = run(flags, message);
    const kind = state.module._PreviewKind(o);
    $('params').textContent = text(o, Text.Params);
    const notes = text(o, Text.Notes);
    $('notes').hidden = notes === '';
    $('notes').textContent = notes;
    showCommand(flags);
    const refused = kind !== Kind.Image;
    $('refusal').hidden = !refused;
    $('symbol-area').hidden = refused;
    if (kind === Kind.Image) {
        const { w, h } = drawImage(o);
        $('summary').textContent = describeSize(w, h, state.module._PreviewPpi(o));
    } else if (kind === Kind.Refused) {
        $('refusal-status').textContent = String(state.module._PreviewStatus(o));
        $('refusal-name').textContent = text(o, Text.StatusName);
        $('refusal-text').textContent = text(o, Text.Explanation);
        $('summary').textContent = 'The plug-in refused this request.';
    } else {
        $('refusal-status').textContent = kind === Kind.Usage ? '(usage)' : '(error)';
        $('refusal-name').textContent = '';
        $('refusal-text').textContent = text(o, Text.Explanation);
        $('summary').textContent = kind === Kind.Usage ? 'pdf417-encode would not take these settings.'
                                                       : 'This request cannot be shown.';
    }
    state.timing.lastEncodeMs = performance.now() - started;
    document.body.dataset.outcome = ['image', 'refused', 'usage', 'error'][kind];
    ++state.updates;
}

function download(format) {
    let bytes;
    try {
        bytes = fileBytes(format);
    } catch (e) {
        $('summary').textContent = `Cannot write ${format.toUpperCase()}: ${e.message}`;
        return;
    }
    const types = { png: 'image/png', pbm: 'image/x-portable-bitmap', svg: 'image/svg+xml' };
    const url = URL.createObjectURL(new Blob([bytes], { type: types[format] }));
    const a = document.createElement('a');
    a.href = url;
    a.download = 'symbol.' + format;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
}

// ---- wiring -----------------------------------------------------------------

function setLengthFields() {
    // Text that is no number stays as typed, for the tool to name.
    for (const id of Object.keys(lengths))
        if (!Number.isNaN(lengths[id])) $(id).value = formatLength(lengths[id]);
    for (const span of document.querySelectorAll('[data-length-unit]')) span.textContent = units();
}

async function readFile() {
    const file = $('file').files[0];
    if (!file) { state.fileBytes = null; return; }
    // One byte past the limit is enough for the module to refuse it in the tool's words.
    const limit = state.module._PreviewMaxMessageBytes() + 1;
    state.fileBytes = new Uint8Array(await file.slice(0, limit).arrayBuffer());
}

function stepZoom(delta) {
    const select = $('zoom');
    const i = Math.min(select.options.length - 1, Math.max(0, select.selectedIndex + delta));
    select.selectedIndex = i;
    applyZoom();
}

function wire() {
    const m = state.module;
    $('resolution').value = String(m._PreviewDefault(0));
    lengths['module-width'] = m._PreviewDefault(1);
    lengths['row-height'] = m._PreviewDefault(2);
    for (let level = 0; level <= 8; ++level) $('ecc').add(new Option(String(level), String(level)));
    $('ecc').value = String(m._PreviewDefault(3));
    setLengthFields();

    for (const id of Object.keys(lengths))
        $(id).addEventListener('input', () => { lengths[id] = readLength(id); });
    $('units').addEventListener('change', setLengthFields);
    for (const r of document.querySelectorAll('input[name=source]'))
        r.addEventListener('change', () => {
            const file = source() === 'file';
            $('file-row').hidden = !file;
            $('text').disabled = file;
        });
    $('file').addEventListener('change', async () => { await readFile(); update(); });
    $('settings').addEventListener('input', update);
    $('settings').addEventListener('change', update);
    $('zoom').addEventListener('change', applyZoom);
    $('zoom-in').addEventListener('click', () => stepZoom(1));
    $('zoom-out').addEventListener('click', () => stepZoom(-1));
    $('canvas-frame').addEventListener('keydown', (e) => {
        if (e.key === '+' || e.key === '=') { stepZoom(1); e.preventDefault(); }
        if (e.key === '-') { stepZoom(-1); e.preventDefault(); }
    });
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', applyZoom);
    for (const b of document.querySelectorAll('[data-download]'))
        b.addEventListener('click', () => download(b.dataset.download));
}

// What the browser test reads; the page itself does not use it.
window.pdf417Preview = {
    ready: null,
    flags: () => state.lastFlags.slice(),
    fileBytes,
    timing: state.timing,
    updates: () => state.updates,
};

window.pdf417Preview.ready = (async () => {
    const started = performance.now();
    try {
        state.module = await createPreviewModule();
    } catch (e) {
        $('summary').textContent = 'The WebAssembly module could not be loaded: ' + e;
        throw e;
    }
    wire();
    update();
    state.timing.loadMs = performance.now();
    state.timing.moduleMs = performance.now() - started;
    document.body.dataset.ready = 'true';
})();

if ('serviceWorker' in navigator && location.protocol !== 'file:')
    navigator.serviceWorker.register('sw.js').catch(() => {});
