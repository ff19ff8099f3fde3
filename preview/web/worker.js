// A module worker holding one instance of the WebAssembly module: it answers
// the page's calls in the order they come, each { id, name, request } with
// { id, result, ms } or { id, error }.  Its first message is { defaults }, or
// { failed } when the module cannot be loaded.  Which calls are worth making
// is the page's to decide (lane.js): a call that has started runs to its end.
import { mapPixels, printPixels, symbolPixels } from './pixels.js';
import { GradedKind, loadPreview, OutcomeKind } from './module.js';

// Each call's result, with the canvas pixels of an image to be drawn.
function calls(preview) {
    return {
        encode(request) {
            const outcome = preview.encode(request);
            return { outcome, pixels: outcome.kind === OutcomeKind.Image ? symbolPixels(outcome.image) : null };
        },
        grade(request) {
            const graded = preview.grade(request);
            const drawn = graded.kind === GradedKind.Graded;
            return { graded, pixels: drawn ? printPixels(graded.print) : null,
                     mapPixels: drawn ? mapPixels(graded.map) : null };
        },
        printerProfile: (request) => preview.printerProfile(request),
        fit: (request) => preview.fit(request),
        writeImage: (request) => preview.writeImage(request),
        writePrint: (print) => preview.writePrint(print),
        writeMap: (map) => preview.writeMap(map),
    };
}

// Every byte array of a result is its own buffer (the module copies out), so
// it moves to the page instead of being copied again.
function buffersOf(value, found = []) {
    if (ArrayBuffer.isView(value)) found.push(value.buffer);
    else if (value !== null && typeof value === 'object')
        for (const v of Object.values(value)) buffersOf(v, found);
    return found;
}

function answer(table, { id, name, request }) {
    const started = performance.now();
    try {
        if (!Object.hasOwn(table, name)) throw new TypeError(`no such call: ${name}`);
        const result = table[name](request);
        self.postMessage({ id, result, ms: performance.now() - started }, buffersOf(result));
    } catch (e) {
        self.postMessage({ id, error: String(e && e.message ? e.message : e) });
    }
}

// Calls that come while the module loads wait for it.
const loaded = loadPreview().then((preview) => {
    self.postMessage({ defaults: preview.defaults });
    return calls(preview);
}, (e) => {
    self.postMessage({ failed: String(e && e.message ? e.message : e) });
    return null;
});

self.addEventListener('message', (e) => {
    loaded.then((table) => {
        if (table) answer(table, e.data);
        else self.postMessage({ id: e.data.id, error: 'the WebAssembly module could not be loaded' });
    });
});
