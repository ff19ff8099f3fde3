// The page's wiring: every edit of the form is encoded in one worker, drawn,
// graded in a second and its margin swept in a third, each step skipped once
// a newer edit has come; once typing pauses, a fourth finds the best settings
// for the field and printer.  The main thread never calls the module: it builds
// requests and draws what comes back, so typing never waits for a grade.
import { $ } from './dom.js';
import { applyZoom, drawPixels, wireZoom } from './drawing.js';
import { FitPanel } from './fitting.js';
import { Form } from './form.js';
import { GradePanels } from './grading.js';
import { Lane } from './lane.js';
import { bytesOf, GradedKind, MAX_PROFILE_BYTES, OutcomeKind } from './module.js';

// What the body says of the outcome: its kind's name.
const OUTCOME_NAMES = Object.fromEntries(Object.entries(OutcomeKind).map(([name, n]) => [n, name.toLowerCase()]));
const FILE_TYPES = { png: 'image/png', pbm: 'image/x-portable-bitmap', svg: 'image/svg+xml' };

// Started before anything else, so that the module loads while the page is read.
const lanes = { encode: new Lane('encode'), grade: new Lane('grade'), margin: new Lane('margin'), fit: new Lane('fit') };
// How long the form must rest before its best settings are looked for.
const FIT_PAUSE_MS = 400;

// An edit: { seq, flags, message, printer, command, startedAt, outcome }.
const state = {
    defaults: null, // the tools' defaults, from the module
    form: null,
    panels: null,
    latest: null, // the newest edit
    drawn: null, // the edit whose outcome is shown
    graded: null, // the edit whose grade is shown, or that has none to show
    margined: null, // the edit whose margin is shown
    fitted: null, // the edit whose best settings are shown, or that has none to find
    fitPanel: null,
    fitTimer: null,
    editStart: null, // while the edits of one task wait: when the first came
    autoMargin: true,
    waiters: [], // settled()'s
    timing: { loadMs: null, moduleMs: null, drawnMs: null, gradedMs: null, encodeWorkMs: null, gradeWorkMs: null,
              marginWorkMs: null, marginAfterGradeMs: null, fitWorkMs: null },
    counts: { updates: 0, grades: 0, margins: 0, fits: 0 },
};

const isLatest = (e) => e === state.latest;

function drawnOutcome() {
    const o = state.drawn && state.drawn.outcome;
    return o && o.kind === OutcomeKind.Image ? o : null;
}

function gradeRequest(e, margin) {
    const { image, ppi } = e.outcome;
    return { image, ppi, printer: e.printer, margin };
}

// ---- an edit, step by step ------------------------------------------------------

function edit(startedAt) {
    const flags = state.form.flags();
    const message = state.form.message();
    const e = { seq: (state.latest ? state.latest.seq : 0) + 1, flags, message, printer: state.form.printer(),
                command: state.form.encodeCommand(flags), startedAt, outcome: null };
    state.latest = e;
    $('message-size').textContent =
        `${message.length} bytes (the tool reads at most ${state.defaults.maxMessageBytes})`;
    // Waiting work for older edits is not started; what runs is let finish and dropped.
    lanes.grade.drop();
    lanes.margin.drop();
    scheduleFit(e);
    run(e).catch((error) => showFailure(e, error));
}

// The best settings, once no newer edit has come for a while.
function scheduleFit(e) {
    clearTimeout(state.fitTimer);
    lanes.fit.drop();
    state.fitPanel.outOfDate();
    state.fitTimer = setTimeout(() => fit(e).catch((error) => {
        if (isLatest(e)) state.fitPanel.none('The best settings could not be found: ' + error.message);
    }), FIT_PAUSE_MS);
}

async function fit(e) {
    if (!isLatest(e)) return;
    const asked = state.form.fitRequest();
    if (asked.why) {
        state.fitPanel.none(asked.why);
        state.fitted = e;
        return;
    }
    state.fitPanel.fitting();
    const { field, printer, profile, flags } = asked;
    const found = await lanes.fit.latest('fit', { message: e.message, field, printer, profile, flags });
    if (found === null || !isLatest(e)) return;
    state.fitPanel.show(found.result, found.ms, state.form.fitCommand(asked));
    state.fitted = e;
    state.timing.fitWorkMs = found.ms;
    ++state.counts.fits;
}

// A ranked layout's settings in the form, drawn and graded as any edit.
function applyFit(candidate, resolution) {
    state.form.applyFit(candidate, resolution);
    edit(performance.now());
}

async function run(e) {
    const encoded = await lanes.encode.latest('encode', { flags: e.flags, message: e.message });
    if (encoded === null) return;
    showOutcome(e, encoded);
    if (!isLatest(e) || !drawnOutcome()) return;
    const graded = await lanes.grade.latest('grade', gradeRequest(e, false));
    if (graded === null || !isLatest(e)) return;
    showGrade(e, graded);
    if (state.autoMargin) await sweepMargin();
}

function showOutcome(e, { result: { outcome: o, pixels }, ms }) {
    e.outcome = o;
    state.drawn = e;
    $('params').textContent = o.params;
    $('notes').hidden = o.notes === '';
    $('notes').textContent = o.notes;
    $('command').textContent = e.command;
    const image = o.kind === OutcomeKind.Image;
    $('refusal').hidden = image;
    $('symbol-area').hidden = !image;
    if (image) showImage(o, pixels);
    else showRefusal(e, o);
    document.body.dataset.outcome = OUTCOME_NAMES[o.kind];
    state.timing.encodeWorkMs = ms;
    state.timing.drawnMs = performance.now() - e.startedAt;
    showTiming();
    ++state.counts.updates;
    checkSettled();
}

function showImage(o, pixels) {
    drawPixels($('symbol'), o.image.width, o.image.height, pixels);
    applyZoom();
    $('summary').textContent = state.form.describeSize(o.image.width, o.image.height, o.ppi);
    state.panels.outOfDate();
}

function showRefusal(e, o) {
    const refused = o.kind === OutcomeKind.Refused;
    const usage = o.kind === OutcomeKind.Usage;
    $('refusal-status').textContent = refused ? String(o.status) : usage ? '(usage)' : '(error)';
    $('refusal-name').textContent = refused ? o.statusName : '';
    $('refusal-text').textContent = o.text;
    $('summary').textContent = refused ? 'The plug-in refused this request.'
                             : usage ? 'pdf417-encode would not take these settings.'
                                     : 'This request cannot be shown.';
    state.panels.hide();
    state.graded = e;
}

function showGrade(e, { result: { graded, pixels, mapPixels }, ms }) {
    state.panels.show(graded, pixels, mapPixels, state.form.gradeCommand(e.outcome.ppi));
    state.graded = e;
    state.timing.gradeWorkMs = ms;
    state.timing.gradedMs = performance.now() - e.startedAt;
    showTiming();
    ++state.counts.grades;
    checkSettled();
}

// The margin of the grade shown, unless a newer edit comes first.
async function sweepMargin() {
    const e = state.graded;
    if (!isLatest(e) || !state.panels.hasGrade()) return;
    const asked = performance.now();
    state.panels.sweeping();
    const swept = await lanes.margin.latest('grade', gradeRequest(e, true));
    if (swept === null || !isLatest(e)) return;
    state.panels.showMargin(swept.result.graded, swept.ms);
    state.margined = e;
    state.timing.marginWorkMs = swept.ms;
    state.timing.marginAfterGradeMs = performance.now() - asked;
    ++state.counts.margins;
}

// A worker that failed: the page says so, and waits no longer for this edit.
function showFailure(e, error) {
    if (!isLatest(e)) return;
    $('summary').textContent = 'This request cannot be shown: ' + error.message;
    $('timing').textContent = '';
    state.drawn = state.graded = e;
    checkSettled();
}

// "drawn in 3 ms, graded in 12 ms": from the edit to its picture, and to its grade.
function showTiming() {
    const e = state.drawn;
    const drawn = `${state.timing.drawnMs.toFixed(0)} ms`;
    let text = `Last edit drawn in ${drawn}`;
    if (!drawnOutcome()) text = `Last edit shown in ${drawn}.`;
    else if (state.graded === e) text += `, graded in ${state.timing.gradedMs.toFixed(0)} ms.`;
    else text += isLatest(e) ? '; grading…' : '.';
    $('timing').textContent = text;
}

function checkSettled() {
    if (state.drawn !== state.latest || state.graded !== state.latest) return;
    for (const resolve of state.waiters.splice(0)) resolve();
}

// ---- the form and the buttons ---------------------------------------------------------

// Every edit of one task (a keystroke, a paste, a script setting many fields)
// is one edit, timed from its first event.
function scheduleEdit(event) {
    if (state.editStart !== null) return;
    state.editStart = event.timeStamp;
    queueMicrotask(() => {
        const startedAt = state.editStart;
        state.editStart = null;
        edit(startedAt);
    });
}

// The bytes pdf417-encode writes for the image shown.
async function fileBytes(format) {
    const o = drawnOutcome();
    if (!o) throw new Error('no image');
    const { result } = await lanes.encode.call('writeImage', { image: o.image, ppi: o.ppi, format });
    return bytesOf(result);
}

// pdf417-grade --print-model's PNG of the print shown.
async function printPng() {
    const g = state.panels.graded;
    if (!g || g.kind !== GradedKind.Graded) throw new Error('no print');
    const { result } = await lanes.encode.call('writePrint', g.print);
    return bytesOf(result);
}

// pdf417-grade --map's PNG of the map shown.
async function mapPng() {
    const g = state.panels.graded;
    if (!g || g.kind !== GradedKind.Graded) throw new Error('no map');
    const { result } = await lanes.encode.call('writeMap', g.map);
    return bytesOf(result);
}

async function download(format, name, make) {
    let bytes;
    try {
        bytes = await make(format);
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

// A printer profile picked: read in the page, checked and turned into the
// Printer fields by the module (the tools' own reader), then graded.
async function usePrinterProfile(e) {
    e.stopPropagation();
    const picked = await state.form.readProfile(MAX_PROFILE_BYTES + 1);
    // Picking the same file again, changed, is a pick too.
    $('printer-file').value = '';
    if (picked === null) return;
    const drawn = drawnOutcome();
    const { result: profile } = await lanes.encode.call('printerProfile',
                                                        { text: picked.text, ppi: drawn ? drawn.ppi : null });
    const note = $('printer-note');
    note.hidden = false;
    if (profile.error) {
        note.textContent = `${picked.name} is not taken: ${profile.error}`;
        note.dataset.refused = profile.field;
        return;
    }
    delete note.dataset.refused;
    state.form.applyProfile(profile, picked.text);
    const scans = profile.scans === 1 ? '1 scan' : `${profile.scans} scans`;
    note.textContent = `From ${picked.name}: a ${profile.printerResolution} dpi printer, measured from ${scans}.` +
                       (profile.resolutionProblem ? ` Note: ${profile.resolutionProblem}.` : '');
    edit(e.timeStamp);
}

function wire() {
    state.form = new Form(state.defaults);
    state.panels = new GradePanels();
    state.fitPanel = new FitPanel(applyFit);
    wireZoom();
    $('file').addEventListener('change', async (e) => {
        await state.form.readFile(state.defaults.maxMessageBytes + 1);
        edit(e.timeStamp);
    });
    $('printer-file').addEventListener('change', (e) => {
        usePrinterProfile(e).catch((error) => {
            $('printer-note').hidden = false;
            $('printer-note').textContent = `The profile could not be read: ${error.message}`;
        });
    });
    $('settings').addEventListener('input', scheduleEdit);
    $('settings').addEventListener('change', scheduleEdit);
    $('print-download').addEventListener('click', () => download('png', 'print', printPng));
    for (const b of document.querySelectorAll('[data-download]'))
        b.addEventListener('click', () => download(b.dataset.download, 'symbol', fileBytes));
}

// What the browser test reads; the page itself does not use it.
const seqOf = (e) => (e ? e.seq : 0);
window.pdf417Preview = {
    ready: null,
    flags: () => (state.latest ? state.latest.flags.slice() : []),
    fileBytes,
    printPng,
    mapPng,
    timing: state.timing,
    updates: () => state.counts.updates,
    grades: () => state.counts.grades,
    margins: () => state.counts.margins,
    fits: () => state.counts.fits,
    fit: () => state.fitPanel && state.fitPanel.fit,
    graded: () => state.panels && state.panels.graded,
    // Resolves once the newest edit is drawn and graded, counting the edits
    // of the task that calls it, which start as the task ends.
    settled: () => new Promise((resolve) => queueMicrotask(() => {
        state.waiters.push(resolve);
        checkSettled();
    })),
    seqs: () => ({ edit: seqOf(state.latest), drawn: seqOf(state.drawn), graded: seqOf(state.graded),
                   margin: seqOf(state.margined), fit: seqOf(state.fitted) }),
    calls: () => Object.fromEntries(Object.entries(lanes).map(([name, lane]) => [name, lane.sent])),
    sweepMargin,
    autoMargin: (on) => { state.autoMargin = on; },
};

window.pdf417Preview.ready = (async () => {
    const started = performance.now();
    try {
        state.defaults = await lanes.encode.ready;
    } catch (e) {
        $('summary').textContent = 'The preview could not start: ' + e.message;
        throw e;
    }
    wire();
    edit(performance.now());
    state.timing.loadMs = performance.now();
    state.timing.moduleMs = performance.now() - started;
    document.body.dataset.ready = 'true';
})();

if ('serviceWorker' in navigator && location.protocol !== 'file:')
    navigator.serviceWorker.register('sw.js').catch(() => {});
