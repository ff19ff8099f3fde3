// The WebAssembly module and its one interface (preview/PreviewBindings.cpp):
// each call takes a request value and returns a result value, plain objects
// with bytes in Uint8Arrays, which worker.js posts to the page as they are.
//
//   encode({ flags, message })                          → outcome
//   grade({ image, ppi, printer: { gain, blur, ink, paper }, margin }) → graded
//   printerProfile({ text, ppi })                       → a profile's settings, or its refusal
//   fit({ message, field: { width, height, resolution }, printer, profile, flags }) → pdf417-encode --fit's table and JSON
//   writeImage({ image, ppi, format })                  → { bytes, error }
//   writePrint(print)                                   → { bytes, error }
//   writeMap(map)                                       → { bytes, error }
//   defaults                                            the tools' defaults

// The numbers of an outcome's and a grade's kinds, in the order of the
// module's own enumerations.
export const OutcomeKind = Object.freeze({ Image: 0, Refused: 1, Usage: 2, Error: 3 });
export const GradedKind = Object.freeze({ Graded: 0, Usage: 1, NoSymbol: 2 });
export const FitKind = Object.freeze({ Fitted: 0, Usage: 1, NoLayout: 2, Error: 3 });

// The longest printer profile the module reads (lib/grading's JSON bound).
export const MAX_PROFILE_BYTES = 1 << 20;

export async function loadPreview() {
    // Imported here rather than at the top, so that a module that cannot be
    // fetched is a failure the page can be told of.
    const { default: createPreviewModule } = await import('./pdf417-preview.js');
    const m = await createPreviewModule();
    return Object.freeze({
        encode: m.encode,
        grade: m.grade,
        printerProfile: m.printerProfile,
        fit: m.fit,
        writeImage: m.writeImage,
        writePrint: m.writePrint,
        writeMap: m.writeMap,
        defaults: m.defaults(),
    });
}

// A written file's bytes, or an Error where it could not be written.
export function bytesOf(written) {
    if (written.error) throw new Error(written.error);
    return written.bytes;
}
