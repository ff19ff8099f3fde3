// The page's wiring: every edit of the form is one request to the module,
// whose outcome is drawn and graded.  The records, the texts and the files
// are all the module's.
import { $ } from './dom.js';
import { drawSymbol, wireZoom } from './drawing.js';
import { Form } from './form.js';
import { GradePanels } from './grading.js';
import { bytesOf, GradedKind, loadPreview, OutcomeKind } from './module.js';

// What the body says of the outcome: its kind's name.
const OUTCOME_NAMES = Object.fromEntries(Object.entries(OutcomeKind).map(([name, n]) => [n, name.toLowerCase()]));
const FILE_TYPES = { png: 'image/png', pbm: 'image/x-portable-bitmap', svg: 'image/svg+xml' };

const state = {
    preview: null, // the module's interface
    form: null,
    panels: null,
    outcome: null, // the module's last outcome
    lastFlags: [],
    timing: { loadMs: null, lastEncodeMs: null, lastGradeMs: null, lastMarginMs: null },
    updates: 0,
    updatePending: false,
};

function hasImage() { return state.outcome !== null && state.outcome.kind === OutcomeKind.Image; }

// The current image printed and graded, or null for no image.
function grade(margin) {
    if (!hasImage()) return null;
    const { image, ppi } = state.outcome;
    return state.preview.grade({ image, ppi, printer: state.form.printer(), margin });
}

// The bytes pdf417-encode writes for the current image, or an Error.
function fileBytes(format) {
    if (!hasImage()) throw new Error('no image');
    const { image, ppi } = state.outcome;
    return bytesOf(state.preview.writeImage({ image, ppi, format }));
}

// pdf417-grade --print-model's PNG of the print shown, or an Error.
function printPng() {
    const g = state.panels.graded;
    if (!g || g.kind !== GradedKind.Graded) throw new Error('no print');
    return bytesOf(state.preview.writePrint(g.print));
}

function showImage(o) {
    drawSymbol($('symbol'), o.image);
    $('summary').textContent = state.form.describeSize(o.image.width, o.image.height, o.ppi);
    const started = performance.now();
    state.panels.show(grade(false), state.form.gradeCommand(o.ppi));
    state.timing.lastGradeMs = performance.now() - started;
}

function showRefusal(o) {
    const refused = o.kind === OutcomeKind.Refused;
    const usage = o.kind === OutcomeKind.Usage;
    $('refusal-status').textContent = refused ? String(o.status) : usage ? '(usage)' : '(error)';
    $('refusal-name').textContent = refused ? o.statusName : '';
    $('refusal-text').textContent = o.text;
    $('summary').textContent = refused ? 'The plug-in refused this request.'
                             : usage ? 'pdf417-encode would not take these settings.'
                                     : 'This request cannot be shown.';
    state.panels.show(null);
}

function update() {
    if (!state.preview) return;
    const started = performance.now();
    const flags = state.form.flags();
    const message = state.form.message();
    state.lastFlags = flags;
    $('message-size').textContent =
        `${message.length} bytes (the tool reads at most ${state.preview.defaults.maxMessageBytes})`;
    const o = state.preview.encode({ flags, message });
    state.outcome = o;
    $('params').textContent = o.params;
    $('notes').hidden = o.notes === '';
    $('notes').textContent = o.notes;
    $('command').textContent = state.form.encodeCommand(flags);
    const image = o.kind === OutcomeKind.Image;
    $('refusal').hidden = image;
    $('symbol-area').hidden = !image;
    state.timing.lastEncodeMs = performance.now() - started;
    if (image) showImage(o);
    else showRefusal(o);
    state.panels.later();
    state.timing.lastUpdateMs = performance.now() - started;
    document.body.dataset.outcome = OUTCOME_NAMES[o.kind];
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
    const url = URL.createObjectURL(new Blob([bytes], { type: FILE_TYPES[format] }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name + '.' + format;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
}

function wire() {
    state.form = new Form(state.preview.defaults);
    state.panels = new GradePanels(grade, state.timing);
    wireZoom();
    $('file').addEventListener('change', async () => {
        await state.form.readFile(state.preview.defaults.maxMessageBytes + 1);
        update();
    });
    $('settings').addEventListener('input', scheduleUpdate);
    $('settings').addEventListener('change', scheduleUpdate);
    $('print-download').addEventListener('click', () => download('png', 'print', printPng));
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
    graded: () => state.panels && state.panels.graded,
    sweepMargin: () => state.panels.sweep(),
    printPng,
    autoMargin: (on) => { state.panels.auto = on; },
    margins: () => state.panels.sweeps,
};

window.pdf417Preview.ready = (async () => {
    const started = performance.now();
    try {
        state.preview = await loadPreview();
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
