// The page's side of the module: it turns the form into pdf417-encode's own
// flags, hands them with the message bytes to the module, and shows what
// comes back.  The records, the texts and the files are all the module's.
'use strict';

const MM_PER_INCH = 25.4;
const Kind = { Image: 0, Refused: 1, Usage: 2, Error: 3 };
const Text = { Explanation: 0, Params: 1, Notes: 2, StatusName: 3 };
const GradedKind = { Graded: 0, Usage: 1, NoSymbol: 2 };
const GradedText = { Report: 0, Json: 1, MarginSvg: 2, MarginText: 3 };
// The margin sweep prints and grades the symbol some forty times: it waits for
// a pause in the typing rather than running on every keystroke.
const MARGIN_PAUSE_MS = 800;

const $ = (id) => document.getElementById(id);

// Lengths are kept in inches as entered or converted once, so that a change
// of units alone never changes what is sent.
const lengths = { 'module-width': null, 'row-height': null, width: null, height: null };

const state = {
    module: null,
    outcome: 0, // the module's pointer, freed when replaced
    fileBytes: null,
    lastFlags: [],
    timing: { loadMs: null, lastEncodeMs: null, lastGradeMs: null, lastMarginMs: null },
    updates: 0,
    graded: null, // what the page shows of the grade, for the test
    updatePending: false,
    marginTimer: 0,
    marginAuto: true, // the test turns it off while it checks many requests
    marginDone: 0,
    urls: { map: null, margin: null },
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

// The bytes of a file the module wrote, freed in the module; an Error where
// it could not write them.
function takeBytes(m, b) {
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

// The bytes pdf417-encode writes for the current image, or an Error.
function fileBytes(format) {
    const m = state.module;
    if (!state.outcome || m._PreviewKind(state.outcome) !== Kind.Image) throw new Error('no image');
    const b = withBytes(m, new TextEncoder().encode(format + '\0'), (f) => m._PreviewWrite(state.outcome, f));
    return takeBytes(m, b);
}

// --print-gain's value: one axis's number as typed, each with an X when in X.
function gainFlag() {
    const inX = $('gain-unit').value === 'X';
    const axis = (id) => {
        const t = $(id).value.trim() || '0';
        return inX ? t + 'X' : t;
    };
    const x = axis('gain-x'), y = axis('gain-y');
    return x === y ? x : x + ',' + y;
}

function blurFlag() { return $('blur').value.trim() || '0'; }

function utf8(s) { return new TextEncoder().encode(s + '\0'); }

// The current image printed and graded by the module, or null for no image.
function grade(margin) {
    const m = state.module;
    if (!state.outcome || m._PreviewKind(state.outcome) !== Kind.Image) return null;
    const g = withBytes(m, utf8(gainFlag()), (gain) =>
        withBytes(m, utf8(blurFlag()), (blur) => m._PreviewGrade(state.outcome, gain, blur, margin ? 1 : 0)));
    if (g === 0) throw new Error('the module ran out of memory');
    try {
        const t = (which) => m.UTF8ToString(m._PreviewGradedText(g, which));
        const out = { kind: m._PreviewGradedKind(g), report: t(GradedText.Report) };
        if (out.kind !== GradedKind.Graded) return out;
        out.json = t(GradedText.Json);
        out.overall = m._PreviewGradedOverall(g);
        const w = m._PreviewGradedWidth(g), h = m._PreviewGradedHeight(g), ptr = m._PreviewGradedPixels(g);
        out.print = { width: w, height: h, pixels: m.HEAPU8.slice(ptr, ptr + w * h) };
        const map = m._PreviewGradedMap(g);
        out.map = m.HEAPU8.slice(map, map + m._PreviewGradedMapSize(g));
        out.ppi = m._PreviewPpi(state.outcome);
        if (margin) {
            out.marginSvg = t(GradedText.MarginSvg);
            out.marginText = t(GradedText.MarginText);
        }
        return out;
    } finally {
        m._PreviewGradedFree(g);
    }
}

// pdf417-grade --print-model's PNG of the print shown, or an Error.
function printPng() {
    const m = state.module;
    const g = state.graded;
    if (!g || g.kind !== GradedKind.Graded) throw new Error('no print');
    const b = withBytes(m, g.print.pixels, (p) => m._PreviewWritePrint(p, g.print.width, g.print.height, g.ppi));
    return takeBytes(m, b);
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
    const z = Number($('zoom').value);
    // Whole screen pixels per image pixel, whatever the page's zoom.
    const ratio = window.devicePixelRatio || 1;
    const size = (el, w, h) => {
        el.style.width = (w * z / ratio) + 'px';
        el.style.height = (h * z / ratio) + 'px';
    };
    for (const id of ['symbol', 'print']) size($(id), $(id).width, $(id).height);
    const map = $('grade-map');
    if (map.naturalWidth) size(map, map.naturalWidth, map.naturalHeight);
}

function drawPrint(print) {
    const canvas = $('print');
    canvas.width = print.width;
    canvas.height = print.height;
    const ctx = canvas.getContext('2d');
    const pixels = ctx.createImageData(print.width, print.height);
    const out = new Uint32Array(pixels.data.buffer);
    for (let i = 0; i < print.pixels.length; ++i) {
        const v = print.pixels[i];
        out[i] = 0xff000000 | (v << 16) | (v << 8) | v;
    }
    ctx.putImageData(pixels, 0, 0);
}

function showUrl(id, key, bytes, type) {
    if (state.urls[key]) URL.revokeObjectURL(state.urls[key]);
    state.urls[key] = URL.createObjectURL(new Blob([bytes], { type }));
    $(id).src = state.urls[key];
}

function shellArgs(args) { return args.map(shellQuote).join(' '); }

function showGradeCommand() {
    // The PNG keeps its resolution in whole pixels per metre; the page grades at the one given.
    const ppi = state.module._PreviewPpi(state.outcome);
    const resolution = Number.isFinite(ppi) ? ['--resolution', String(ppi)] : [];
    $('grade-command').textContent = shellArgs(['pdf417-grade', 'symbol.png', ...resolution, '--print-gain', gainFlag(),
                                                '--print-blur', blurFlag(), '--map', 'map.png', '--margin',
                                                '--margin-plot', 'margin.svg']);
}

function showGrade(g) {
    state.graded = g;
    $('grade-area').hidden = g === null;
    if (g === null) return;
    showGradeCommand();
    const graded = g.kind === GradedKind.Graded;
    $('grade-refusal').hidden = graded;
    $('grade-report').hidden = !graded;
    $('grade-pictures').hidden = !graded;
    if (!graded) {
        $('grade-overall').textContent = g.kind === GradedKind.Usage ? 'pdf417-grade would not take this printer.'
                                                                     : 'Nothing to grade.';
        $('grade-refusal-text').textContent = g.report;
        return;
    }
    // The grader's own line, so that letter and number read as the tool prints them.
    const overall = /^overall grade: (.*)$/m.exec(g.report);
    $('grade-overall').textContent = 'Overall grade: ' + (overall ? overall[1] : '?');
    $('grade-report').textContent = g.report;
    drawPrint(g.print);
    showUrl('grade-map', 'map', g.map, 'image/png');
    applyZoom();
}

function showMargin(g) {
    const ok = g !== null && g.kind === GradedKind.Graded;
    $('margin-plot').hidden = !ok;
    $('margin-text').hidden = !ok;
    if (!ok) return;
    state.graded.marginSvg = g.marginSvg;
    state.graded.marginText = g.marginText;
    showUrl('margin-plot', 'margin', g.marginSvg, 'image/svg+xml');
    $('margin-text').textContent = g.marginText;
    $('margin-state').textContent = `Swept in ${state.timing.lastMarginMs.toFixed(0)} ms.`;
}

// The sweep of the current image and printer, now.
function sweepMargin() {
    clearTimeout(state.marginTimer);
    state.marginTimer = 0;
    if (!state.graded || state.graded.kind !== GradedKind.Graded) return;
    const started = performance.now();
    const g = grade(true);
    state.timing.lastMarginMs = performance.now() - started;
    showMargin(g);
    ++state.marginDone;
}

function marginLater() {
    clearTimeout(state.marginTimer);
    state.marginTimer = 0;
    $('margin-plot').hidden = true;
    $('margin-text').hidden = true;
    if (!state.graded || state.graded.kind !== GradedKind.Graded) {
        $('margin-state').textContent = '';
        return;
    }
    $('margin-state').textContent = 'The margin is swept once the typing pauses, or now with the button.';
    if (!state.marginAuto) return;
    state.marginTimer = setTimeout(() => {
        $('margin-state').textContent = 'Sweeping the margin…';
        // Let the words show before the sweep holds the page.
        requestAnimationFrame(() => setTimeout(sweepMargin, 0));
    }, MARGIN_PAUSE_MS);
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
    state.timing.lastEncodeMs = performance.now() - started;
    if (kind === Kind.Image) {
        const { w, h } = drawImage(o);
        $('summary').textContent = describeSize(w, h, state.module._PreviewPpi(o));
        const gradeStarted = performance.now();
        showGrade(grade(false));
        state.timing.lastGradeMs = performance.now() - gradeStarted;
    } else if (kind === Kind.Refused) {
        $('refusal-status').textContent = String(state.module._PreviewStatus(o));
        $('refusal-name').textContent = text(o, Text.StatusName);
        $('refusal-text').textContent = text(o, Text.Explanation);
        $('summary').textContent = 'The plug-in refused this request.';
        showGrade(null);
    } else {
        $('refusal-status').textContent = kind === Kind.Usage ? '(usage)' : '(error)';
        $('refusal-name').textContent = '';
        $('refusal-text').textContent = text(o, Text.Explanation);
        $('summary').textContent = kind === Kind.Usage ? 'pdf417-encode would not take these settings.'
                                                       : 'This request cannot be shown.';
        showGrade(null);
    }
    marginLater();
    state.timing.lastUpdateMs = performance.now() - started;
    document.body.dataset.outcome = ['image', 'refused', 'usage', 'error'][kind];
    ++state.updates;
}

// Every edit of one task (a keystroke, a paste, a script setting many fields)
// is one encoding and one grade, run before the browser draws.
function scheduleUpdate() {
    if (state.updatePending) return;
    state.updatePending = true;
    queueMicrotask(() => {
        state.updatePending = false;
        update();
    });
}

function download(format, name = 'symbol', make = fileBytes) {
    let bytes;
    try {
        bytes = make(format);
    } catch (e) {
        $('summary').textContent = `Cannot write ${format.toUpperCase()}: ${e.message}`;
        return;
    }
    const types = { png: 'image/png', pbm: 'image/x-portable-bitmap', svg: 'image/svg+xml' };
    const url = URL.createObjectURL(new Blob([bytes], { type: types[format] }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name + '.' + format;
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
    $('gain-x').value = $('gain-y').value = String(m._PreviewDefault(4));
    $('blur').value = String(m._PreviewDefault(5));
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
    $('settings').addEventListener('input', scheduleUpdate);
    $('settings').addEventListener('change', scheduleUpdate);
    $('zoom').addEventListener('change', applyZoom);
    $('zoom-in').addEventListener('click', () => stepZoom(1));
    $('zoom-out').addEventListener('click', () => stepZoom(-1));
    for (const id of ['canvas-frame', 'print-frame', 'map-frame'])
        $(id).addEventListener('keydown', (e) => {
            if (e.key === '+' || e.key === '=') { stepZoom(1); e.preventDefault(); }
            if (e.key === '-') { stepZoom(-1); e.preventDefault(); }
        });
    $('grade-map').addEventListener('load', applyZoom);
    $('gain-unit').addEventListener('change', () => {
        for (const span of document.querySelectorAll('[data-gain-unit]')) span.textContent = $('gain-unit').value;
    });
    $('margin-run').addEventListener('click', sweepMargin);
    $('print-download').addEventListener('click', () => download('png', 'print', printPng));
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
    graded: () => state.graded,
    sweepMargin,
    printPng,
    autoMargin: (on) => { state.marginAuto = on; },
    margins: () => state.marginDone,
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
