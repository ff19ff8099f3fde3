// The WebAssembly module's interface in headless Chromium, on the page and
// in one of the page's workers, where it runs: every result is a plain value
// that survives structuredClone (what postMessage does to it) and, passed
// back as a request, gives the same bytes; a request the module cannot
// trust (an image whose bits are not its rows, a flag no command line can
// carry) is refused in words and not read; a request of the wrong shape
// throws a TypeError and leaves the module working.
//
//   node interface-test.mjs --site DIR

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, startServer } from './browser.mjs';

function parseArgs(argv) {
    if (argv.length !== 2 || argv[0] !== '--site') throw new Error('usage: interface-test.mjs --site DIR');
    return { site: argv[1] };
}

// Runs in the page or a worker: the checks' findings, as text.
async function checkInPage() {
    const { loadPreview, OutcomeKind, GradedKind } = await import('./module.js');
    const p = await loadPreview();
    const failures = [];
    const check = (ok, what) => { if (!ok) failures.push(what); };
    const same = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);
    const printer = { gain: '0.1X', blur: '0.5', ink: '0.05', paper: '0.85' };

    // Plain values, through a clone and back.
    const outcome = p.encode({ flags: ['--ecc', '3', '--xshave', '1'], message: new TextEncoder().encode('interface') });
    check(outcome.kind === OutcomeKind.Image, `encoding gave kind ${outcome.kind}: ${outcome.text}`);
    const copy = structuredClone(outcome);
    check(Object.getPrototypeOf(outcome) === Object.prototype && copy.image.bits instanceof Uint8Array &&
          same(copy.image.bits, outcome.image.bits) && copy.params === outcome.params && copy.ppi === outcome.ppi,
          'the outcome is not a plain value that survives a clone');
    for (const format of ['png', 'pbm', 'svg']) {
        const a = p.writeImage({ image: outcome.image, ppi: outcome.ppi, format });
        const b = p.writeImage(structuredClone({ image: copy.image, ppi: copy.ppi, format }));
        check(a.error === '' && a.bytes.length > 0 && same(a.bytes, b.bytes), `the ${format} of a cloned outcome differs`);
    }
    const graded = p.grade({ image: copy.image, ppi: copy.ppi, printer, margin: false });
    check(graded.kind === GradedKind.Graded, `grading gave kind ${graded.kind}: ${graded.report}`);
    const gradedCopy = structuredClone(graded);
    check(gradedCopy.report === graded.report && same(gradedCopy.map.rgb, graded.map.rgb) &&
          same(gradedCopy.print.pixels, graded.print.pixels) && gradedCopy.print.ppi === outcome.ppi,
          'the grade is not a plain value that survives a clone');
    const print = p.writePrint(gradedCopy.print);
    check(print.error === '' && same([...print.bytes.subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]),
          `a cloned print is not written as a PNG: ${print.error}`);
    const map = p.writeMap(gradedCopy.map);
    check(map.error === '' && same([...map.bytes.subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]),
          `a cloned map is not written as a PNG: ${map.error}`);

    // A printer profile, read by the tools' own reader: the Printer fields it
    // fills grade as its flags do; a bad one is refused with its field named.
    const profileText = JSON.stringify({ version: 1, printer_resolution: 300, gain_along_dots: 0.6,
                                         gain_across_dots: 0.3, blur_dots: 0.5, ink: 0.07, paper: 0.83 });
    const read = p.printerProfile({ text: profileText, ppi: 300 });
    check(read.error === '' && read.gainAlong === '0.6000' && read.gainAcross === '0.3000' && read.blur === '0.5000' &&
          read.ink === '0.0700' && read.paper === '0.8300' && read.printerResolution === 300 && read.scans === 0 &&
          read.resolutionProblem === '', `a printer profile reads as ${JSON.stringify(read)}`);
    const refused = p.printerProfile({ text: profileText.replace('"blur_dots":0.5', '"blur_dots":-0.5'), ppi: null });
    check(refused.field === 'blur_dots' && refused.error.startsWith('blur_dots: -0.5 is impossible'),
          `a negative blur is refused as ${JSON.stringify(refused)}`);
    const later = p.printerProfile({ text: profileText.replace('"version":1', '"version":2'), ppi: null });
    check(later.field === 'version', `a later version is refused as ${JSON.stringify(later)}`);
    const other = p.printerProfile({ text: profileText, ppi: 600 });
    check(other.error === '' && other.resolutionProblem.startsWith('printer_resolution: '),
          `a profile of another resolution reads as ${JSON.stringify(other)}`);
    const profiled = p.grade({ image: copy.image, ppi: copy.ppi, margin: false,
                               printer: { gain: `${read.gainAlong},${read.gainAcross}`, blur: read.blur, ink: read.ink,
                                          paper: read.paper } });
    check(profiled.report.startsWith('graded: a simulated print of the image: gain +0.60 dots') &&
          profiled.report.includes('blur 0.50 dots, ink 0.070, paper 0.830'),
          `the profile's fields grade as ${profiled.report.split('\n')[0]}`);

    // Requests the module must not read as they claim.
    const { width, height, bits } = outcome.image;
    const image = (w, h, b) => ({ width: w, height: h, bits: b });
    const rows = [
        ['bits a byte short', image(width, height, bits.slice(1)), "the image's bits are not its"],
        ['bits a byte long', image(width, height, new Uint8Array(bits.length + 1)), "the image's bits are not its"],
        ['a negative width', image(-8, height, bits), "the image's bits are not its"],
        ['a size past memory', image(0x7fffffff, 0x7fffffff, bits), "the image's bits are not its"],
        ['no pixels', image(0, 0, new Uint8Array(0)), 'there is no '],
    ];
    for (const [what, bad, words] of rows) {
        const written = p.writeImage({ image: bad, ppi: null, format: 'png' });
        check(written.bytes.length === 0 && written.error.startsWith(words), `writing ${what}: "${written.error}"`);
        const g = p.grade({ image: bad, ppi: null, printer, margin: false });
        check(g.kind === GradedKind.NoSymbol && g.report.startsWith(words), `grading ${what}: ${g.kind} "${g.report}"`);
    }
    const shortPrint = { ...graded.print, pixels: graded.print.pixels.slice(1) };
    check(p.writePrint(shortPrint).error.startsWith("the print's pixels are not its"), 'a print a pixel short is written');
    for (const [what, bad] of [['a byte short', { ...graded.map, rgb: graded.map.rgb.slice(1) }],
                               ['a size past memory', { ...graded.map, width: 0x7fffffff, height: 0x7fffffff }]])
        check(p.writeMap(bad).error.startsWith("the map's pixels are not its"), `a map ${what} is written`);
    const gif = p.writeImage({ image: outcome.image, ppi: outcome.ppi, format: 'gif' });
    check(gif.error === 'no such format: gif', `format gif: "${gif.error}"`);
    const nul = p.encode({ flags: ['--param', 'Resolution:double=300\0--ecc'], message: new Uint8Array(0) });
    check(nul.kind === OutcomeKind.Usage && /NUL/.test(nul.text), `a flag with a NUL: ${nul.kind} "${nul.text}"`);

    // Wrong shapes: the caller's mistake, said as one.
    const message = new Uint8Array([65]);
    for (const [what, request] of [['no message', { flags: [] }], ['flags as a string', { flags: '--ecc', message }],
                                   ['the message as text', { flags: [], message: 'A' }],
                                   ['a flag that is no string', { flags: [3], message }]]) {
        let thrown = null;
        try { p.encode(request); } catch (e) { thrown = e; }
        check(thrown instanceof TypeError || (thrown && thrown.name === 'BindingError'),
              `${what}: ${thrown ? thrown.name + ': ' + thrown.message : 'accepted'}`);
    }
    const after = p.encode({ flags: ['--ecc', '3', '--xshave', '1'], message: new TextEncoder().encode('interface') });
    check(after.kind === OutcomeKind.Image && same(after.image.bits, outcome.image.bits),
          'the module draws differently after the refused shapes');
    return failures;
}

async function main() {
    const args = parseArgs(process.argv.slice(2));
    const profile = mkdtempSync(path.join(tmpdir(), 'pdf417-interface-profile-'));
    const { server, url } = await startServer(args.site);
    const browser = await launchBrowser(profile);
    let failures;
    try {
        const page = await browser.newPage();
        const errors = [];
        page.on('pageerror', (e) => errors.push(e.message));
        await page.goto(url, { waitUntil: 'load' });
        await page.evaluate(() => window.pdf417Preview.ready);
        failures = await page.evaluate(checkInPage);
        const worker = page.workers()[0];
        if (worker) failures.push(...(await worker.evaluate(checkInPage)).map((f) => 'in a worker: ' + f));
        else failures.push('the page started no worker');
        failures.push(...errors.map((e) => 'error in the page: ' + e));
    } finally {
        await browser.close();
        server.kill();
        rmSync(profile, { recursive: true, force: true });
    }
    for (const f of failures) console.error('FAIL: ' + f);
    if (failures.length) process.exit(1);
    console.log('preview interface, on the page and in a worker: plain values through a clone, untrusted images and flags refused, shapes checked');
}

main().catch((e) => { console.error(e); process.exit(1); });
