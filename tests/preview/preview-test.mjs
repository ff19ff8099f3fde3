// The browser preview in headless Chromium, checked against pdf417-encode
// and the native plug-in it loads: for every request the page's pixels, its
// records and its three downloads must be the tool's, its grade
// pdf417-grade's on the tool's image with the same print, and a refused
// request must show the tool's status and explanation; keystrokes typed fast
// must end on the last message's symbol, grade and margin, and the page's
// own thread must never load the module; the best settings for a field and
// printer must be pdf417-encode --fit's, and applying one must draw its image.  It also reports, without asserting,
// how long the page takes to load, how long an edit takes to be drawn and
// graded, and the longest task on the page's main thread while typing.
//
//   node preview-test.mjs --site DIR --encode PATH --grade PATH [--out DIR] [--screenshot FILE]
// Chromium: $CHROMIUM, else chromium or chromium-browser on PATH.

import { spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, startServer } from './browser.mjs';
import { apply, native, pbmRaster, settle, shown } from './page.mjs';

// ---- arguments and tools ----------------------------------------------------------

function parseArgs(argv) {
    const args = { out: null, screenshot: null };
    for (let i = 0; i < argv.length; i += 2) {
        const key = argv[i].replace(/^--/, '');
        if (!['site', 'encode', 'grade', 'out', 'screenshot'].includes(key) || argv[i + 1] === undefined)
            throw new Error(`usage: preview-test.mjs --site DIR --encode PATH --grade PATH [--out DIR] [--screenshot FILE]`);
        args[key] = argv[i + 1];
    }
    if (!args.site || !args.encode || !args.grade) throw new Error('--site, --encode and --grade are required');
    return args;
}

// ---- the requests -------------------------------------------------------------------

const text400 = ('Ticket 0042, seat 17C; gate B; ' + 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ').repeat(7).slice(0, 400);
const binary = Uint8Array.from({ length: 300 }, (_, i) => (i * 73 + 11) & 0xff);

function requests() {
    const out = [];
    const schemes = ['general', 'paper', 'codewords'];
    const shapes = [
        { note: 'defaults' },
        { note: 'level 0', ecc: 0 },
        { note: 'level 5', ecc: 5 },
        { note: 'level 8', ecc: 8, message: 'level eight' },
        { note: 'x-shave 1', xshave: 1 },
        { note: 'x- and y-shave', xshave: 1, yshave: 1 },
        { note: 'negative shave', xshave: -1, yshave: -2 },
        { note: 'fixed width', width: 2.5 },
        { note: 'fixed size', width: 3, height: 1.25, ecc: 3 },
        { note: 'fixed size in mm', units: 'mm', width: 60, height: 25, moduleWidth: 0.33, rowHeight: 0.9 },
        { note: '600 dpi', resolution: 600, moduleWidth: 0.01, rowHeight: 0.03 },
        { note: '203 dpi in mm', units: 'mm', resolution: 203, moduleWidth: 0.375, rowHeight: 1.1 },
        { note: 'reader init', readerInit: true, ecc: 4 },
        { note: '400 bytes', message: text400 },
        { note: 'binary file', file: binary, ecc: 3 },
        { note: 'empty message', message: '' },
        { note: 'odd width, 72 dpi', resolution: 72, moduleWidth: 0.03, rowHeight: 0.05, width: 5.1 },
        { note: 'UTF-8 text', message: 'Grüße — 東京 ✓', xshave: 2, moduleWidth: 0.02 },
    ];
    for (const scheme of schemes)
        for (const s of shapes) out.push({ scheme, ...s });
    return out;
}

// Prints with gain and blur: the page's print, map and margin must be
// pdf417-grade's --print-model, --map and --margin-plot files.
function prints() {
    return [
        { note: 'gain 1 dot, blur 0.5', scheme: 'general', gainUnit: 'dots', gainX: '1', gainY: '1', blur: '0.5' },
        { note: 'gain 0.15X along, loss across, blur 0.7', scheme: 'paper', gainUnit: 'X', gainX: '0.15', gainY: '-0.1',
          blur: '0.7', ecc: 3, message: text400 },
        { note: 'loss 0.5 dot, 600 dpi', scheme: 'codewords', gainUnit: 'dots', gainX: '-0.5', gainY: '-0.5', blur: '1.2',
          resolution: 600, moduleWidth: 0.01, rowHeight: 0.03, xshave: 1 },
        { note: 'heavy gain', scheme: 'general', gainUnit: 'X', gainX: '0.45', gainY: '0.3', blur: '2', width: 3 },
    ];
}

// --print-gain as the test means it, independent of the page's code.
function gainOf(c) {
    const u = c.gainUnit === 'X' ? 'X' : '';
    return `${c.gainX ?? '0'}${u},${c.gainY ?? '0'}${u}`;
}

// Refused requests: what the page must show, which pdf417-encode says too.
function refusals() {
    return [
        { note: 'resolution 0', scheme: 'general', resolution: 0, usage: true },
        { note: 'resolution 0 by record', scheme: 'general', raw: ['Resolution:double=0'] },
        { note: 'module below a pixel', scheme: 'paper', moduleWidth: 0.001 },
        { note: 'row below a pixel', scheme: 'codewords', rowHeight: 0.0001 },
        { note: 'level 9 by record', scheme: 'general', raw: ['errorCorrectionLevel:bytes=9'] },
        { note: 'message too big', scheme: 'general', message: 'x'.repeat(1900), ecc: 8 },
        { note: 'field too small', scheme: 'paper', width: 0.5, height: 0.3, message: text400 },
        { note: 'symbol too big', scheme: 'codewords', width: 40, height: 40, moduleWidth: 0.004, rowHeight: 0.004 },
        { note: 'records missing', scheme: 'general', raw: ['Resolution:double=300'], paramsOnly: true },
        { note: 'usage error', scheme: 'general', moduleWidthText: 'abc', usage: true },
        { note: 'file too large', scheme: 'general', file: new Uint8Array(2100).fill(65), tooLarge: true },
    ];
}

// ---- the native side ----------------------------------------------------------------

// pdf417-grade on the tool's PNG with the page's print: its report as text
// and JSON, and with full, its print, map, margin report and plot.
function nativeGrade(grade, work, c, full) {
    const png = path.join(work, 'native.png');
    const options = { timeout: 60000, maxBuffer: 64 << 20 };
    // The page's resolution as given: the PNG's own is rounded to whole pixels per metre.
    const printFlags = ['--resolution', String(c.resolution ?? 300),
                        ...(c.printer ? ['--printer', c.printer] : ['--print-gain', gainOf(c), '--print-blur', c.blur ?? '0'])];
    const run = (extra) => {
        const r = spawnSync(grade, [png, ...printFlags, ...extra], options);
        if (r.error) throw new Error(`pdf417-grade: ${r.error.message}`);
        if ((r.status !== 0 && r.status !== 1) || r.stderr.length)
            throw new Error(`pdf417-grade ${[...printFlags, ...extra].join(' ')}: exit ${r.status}: ${r.stderr}`);
        return r.stdout.toString('utf8');
    };
    const result = { text: run([]), json: JSON.parse(run(['--json'])) };
    if (full) {
        const files = { map: path.join(work, 'grade-map.png'), model: path.join(work, 'grade-print.png'),
                        plot: path.join(work, 'grade-margin.svg') };
        for (const f of Object.values(files)) rmSync(f, { force: true });
        result.marginText = run(['--margin', '--map', files.map, '--print-model', files.model,
                                 '--margin-plot', files.plot]).slice(result.text.length + 1);
        result.map = readFileSync(files.map);
        result.model = readFileSync(files.model);
        result.plot = readFileSync(files.plot, 'utf8');
    }
    return result;
}

// ---- checks --------------------------------------------------------------------------

const failures = [];
function check(ok, what) { if (!ok) failures.push(what); return ok; }

function checkImage(c, page, nat) {
    const label = `${c.scheme}, ${c.note}`;
    if (!check(nat.exit === 0, `${label}: pdf417-encode failed: ${nat.stderr}`)) return;
    check(page.outcome === 'image', `${label}: the page shows ${page.outcome}: ${page.text}`);
    if (page.outcome !== 'image') return;
    check(page.params === nat.params, `${label}: records differ:\n${page.params}\nvs\n${nat.params}`);
    const raster = pbmRaster(nat.files.pbm);
    check(page.canvas.width === raster.width && page.canvas.height === raster.height,
          `${label}: canvas ${page.canvas.width} x ${page.canvas.height}, plug-in ${raster.width} x ${raster.height}`);
    check(Buffer.compare(page.canvas.bits, raster.bits) === 0, `${label}: the canvas pixels differ from the plug-in's`);
    for (const f of ['png', 'pbm', 'svg'])
        check(Buffer.isBuffer(page.files[f]) && Buffer.compare(page.files[f], nat.files[f]) === 0,
              `${label}: the ${f} download differs from pdf417-encode's (${Buffer.isBuffer(page.files[f]) ? page.files[f].length + ' vs ' + nat.files[f].length + ' bytes' : page.files[f]})`);
}

// The page's grade is pdf417-grade's: the report word for word, the overall
// line, and each parameter's value and grade.
function checkGrade(c, page, tool) {
    const label = `${c.scheme}, ${c.note}, print ${gainOf(c)} blur ${c.blur ?? '0'}`;
    const g = page.grade;
    if (!check(g && g.shown, `${label}: no grade shown`)) return;
    check(g.report === tool.text, `${label}: the report differs from pdf417-grade's:\n${g.report}\nvs\n${tool.text}`);
    const overall = /^overall grade: (.*)$/m.exec(tool.text);
    check(overall && g.overall === 'Overall grade: ' + overall[1], `${label}: overall "${g.overall}" vs "${overall && overall[1]}"`);
    const json = g.json ? JSON.parse(g.json) : null;
    check(json && JSON.stringify(json.overall) === JSON.stringify(tool.json.overall) &&
          JSON.stringify(json.parameters) === JSON.stringify(tool.json.parameters),
          `${label}: grades differ: ${JSON.stringify(json && json.parameters)} vs ${JSON.stringify(tool.json.parameters)}`);
    check(g.printDrawn, `${label}: the print canvas is not the module's print`);
    if (tool.map) {
        check(g.map && Buffer.compare(g.map, tool.map) === 0, `${label}: the map differs from pdf417-grade --map's`);
        check(g.model && Buffer.compare(g.model, tool.model) === 0, `${label}: the print differs from --print-model's`);
        check(g.marginSvg === tool.plot, `${label}: the margin plot differs from --margin-plot's`);
        check(g.plotShown && g.marginText === tool.marginText,
              `${label}: the margin differs:\n${g.marginText}\nvs\n${tool.marginText}`);
    }
}

function checkRefusal(c, page, nat) {
    const label = `refused: ${c.note}`;
    check(nat.exit !== 0, `${label}: pdf417-encode accepted it`);
    check(page.refusalShown && !page.symbolShown, `${label}: the page shows ${page.refusalShown ? '' : 'no '}refusal and ${page.symbolShown ? 'a' : 'no'} picture`);
    check(!page.gradeShown, `${label}: a grade is shown for no image`);
    const line = nat.stderr.split('\n')[0];
    if (c.usage) {
        check(page.outcome === 'usage', `${label}: outcome ${page.outcome}`);
        check(line === 'pdf417-encode: ' + page.text, `${label}: "${page.text}" vs "${line}"`);
        return;
    }
    if (c.tooLarge) {
        check(page.outcome === 'error', `${label}: outcome ${page.outcome}`);
        const why = line.slice(line.indexOf(': input ') + 2);
        check(page.text.endsWith(why), `${label}: "${page.text}" does not end in "${why}"`);
        return;
    }
    check(page.outcome === 'refused', `${label}: outcome ${page.outcome}`);
    const m = /^pdf417-encode: cannot encode: (status (\d+) \((\w+)\):[^]*)$/.exec(nat.stderr.trimEnd());
    if (!check(m !== null, `${label}: unexpected tool output: ${nat.stderr}`)) return;
    check(page.status === m[2] && page.name === m[3], `${label}: page shows ${page.status} ${page.name}, tool ${m[2]} ${m[3]}`);
    check(page.text === m[1], `${label}: explanation differs:\n${page.text}\nvs\n${m[1]}`);
}

// ---- the best settings ------------------------------------------------------------------

// Until the best settings of the newest edit are shown.
async function fitShown(page, label) {
    try {
        await page.waitForFunction(() => { const s = window.pdf417Preview.seqs(); return s.fit === s.edit; },
                                   { timeout: 60000 });
        return true;
    } catch (e) {
        return check(false, `${label}: the best settings of the last edit were not shown: ${e.message}`);
    }
}

// The table's cells as the test means them, from a --fit-json candidate.
function fitCells(c) {
    const signed = (v) => (v < 0 ? '-' : '+') + Math.abs(v).toFixed(2);
    const range = (r) => (r === null ? 'none' : `${signed(r[0])}..${signed(r[1])}`);
    const dots = (n) => `${n} dot${n === 1 ? '' : 's'}`;
    return [String(c.rank), dots(c.module_dots), dots(c.row_dots), String(c.level), `${c.columns} × ${c.rows}`,
            `${c.letter} (${c.held.toFixed(1)})`, range(c.keeps_b.along), range(c.keeps_b.across),
            range(c.keeps_c.along), range(c.keeps_c.across), `+${c.spare_codewords}`];
}

// The page's best settings for a field and printer are pdf417-encode --fit's:
// the module's JSON is --fit-json's byte for byte, the table its first five
// ranked, and the first row applied puts --fit's settings in the form and
// draws its very image.
async function checkFit(page, encode, work, label, printerFlags) {
    const shownFit = await page.evaluate(() => ({
        json: window.pdf417Preview.fit() && window.pdf417Preview.fit().json,
        rows: [...document.querySelectorAll('#fit-table tbody tr')].map((tr) => [...tr.cells].slice(0, 11).map((td) => td.textContent)),
        state: document.getElementById('fit-state').textContent,
    }));
    const msg = path.join(work, 'fit-message.bin');
    writeFileSync(msg, Buffer.from(await page.$eval('#text', (t) => t.value), 'utf8'));
    const best = path.join(work, 'fit-best.png'), json = path.join(work, 'fit.json');
    rmSync(best, { force: true });
    const run = spawnSync(encode, ['-i', msg, '--fit', '--width', '2', '--height', '1', '--resolution', '300',
                                   ...printerFlags, '-o', best, '--fit-json', json], { encoding: 'utf8', timeout: 60000 });
    if (!check(run.status === 0, `${label}: pdf417-encode --fit exit ${run.status}: ${run.stderr}`)) return;
    const native = readFileSync(json, 'utf8');
    check(shownFit.json === native, `${label}: the page's fit differs from --fit-json's:\n${shownFit.json}\nvs\n${native}`);
    const ranked = JSON.parse(native).candidates.filter((c) => c.fate === 'ranked').slice(0, 5);
    check(JSON.stringify(shownFit.rows) === JSON.stringify(ranked.map(fitCells)),
          `${label}: the table shows ${JSON.stringify(shownFit.rows)}, --fit ranks ${JSON.stringify(ranked.map(fitCells))} (${shownFit.state})`);
    const before = await page.evaluate(() => window.pdf417Preview.updates());
    await page.click('#fit-table tbody tr:first-child button');
    await page.waitForFunction((n) => window.pdf417Preview.updates() > n, { timeout: 10000 }, before);
    await settle(page);
    // What the form sends, which its fields show to twelve digits.
    const flags = await page.evaluate(() => window.pdf417Preview.flags());
    const sent = (flag) => flags[flags.indexOf(flag) + 1];
    const b = ranked[0];
    const form = ['--module-width', '--row-height', '--ecc', '--scheme'].map(sent);
    check(JSON.stringify(form) === JSON.stringify([String(b.module_dots / 300), String(b.row_dots / 300), String(b.level), 'general']),
          `${label}: applying the best row sends ${form}`);
    const png = await page.evaluate(async () => {
        const bytes = await window.pdf417Preview.fileBytes('png');
        let s = '';
        for (const x of bytes) s += String.fromCharCode(x);
        return btoa(s);
    });
    check(Buffer.compare(Buffer.from(png, 'base64'), readFileSync(best)) === 0,
          `${label}: the symbol of the applied row is not --fit's image`);
}

async function checkFits(page, encode, work, report) {
    const label = 'ACME Logistics\nShip to: 221B Baker Street, London NW1 6XE\nParcel 0042 of 0100, 3.2 kg';
    await apply(page, { scheme: 'general', note: 'fit', width: 2, height: 1, message: label }, work);
    const profileFile = path.join(work, 'fit-printer.json');
    const spread = (min, max) => ({ min, max });
    writeFileSync(profileFile, JSON.stringify({
        version: 1, printer_resolution: 300, gain_along_dots: 0.88, gain_across_dots: 0.51, blur_dots: 0.69, ink: 0.05,
        paper: 0.85, spread: { gain_along_dots: spread(0.8, 0.95), gain_across_dots: spread(0.45, 0.55),
                               blur_dots: spread(0.69, 0.69), ink: spread(0.05, 0.05), paper: spread(0.85, 0.85) } }));
    await (await page.$('#printer-file')).uploadFile(profileFile);
    await page.waitForFunction(() => document.getElementById('gain-x').value === '0.8800', { timeout: 10000 });
    if (await fitShown(page, 'fit with a profile')) {
        report.fitMs = await page.evaluate(() => window.pdf417Preview.timing.fitWorkMs);
        await checkFit(page, encode, work, 'fit with a profile', ['--printer', profileFile]);
    }
    // The Printer fields changed by hand are the printer, the profile set aside.
    await page.evaluate(() => {
        for (const [id, v] of [['gain-x', '0.3'], ['gain-y', '0.2'], ['blur', '0.5']]) {
            document.getElementById(id).value = v;
            document.getElementById(id).dispatchEvent(new Event('input', { bubbles: true }));
        }
    });
    if (await fitShown(page, 'fit with the Printer fields'))
        await checkFit(page, encode, work, 'fit with the Printer fields', ['--print-gain', '0.3,0.2', '--print-blur', '0.5']);
    // Typing looks for the best settings once it pauses, not at every key.
    await fitShown(page, 'fit before typing');
    const fits0 = await page.evaluate(() => window.pdf417Preview.calls().fit);
    await page.focus('#text');
    await page.keyboard.type(' 3 boxes', { delay: 30 });
    if (await fitShown(page, 'fit after typing')) {
        const fits = (await page.evaluate(() => window.pdf417Preview.calls().fit)) - fits0;
        check(fits === 1, `eight keys typed 30 ms apart looked for the best settings ${fits} times`);
    }
}

// ---- measurements ----------------------------------------------------------------------

// Edits of the 400-byte message at 300 dpi one at a time, each from its
// input event to its symbol and grade drawn (the margin runs after each, as
// it does for a user).
async function measureEdits(page) {
    await apply(page, { scheme: 'general', message: text400 }, null);
    return page.evaluate(async () => {
        const p = window.pdf417Preview;
        const text = document.getElementById('text');
        const rows = [];
        for (let i = 0; i < 20; ++i) {
            await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
            const t0 = performance.now();
            text.value = text.value.slice(0, -1) + String.fromCharCode(65 + (i % 26));
            text.dispatchEvent(new Event('input', { bubbles: true }));
            await p.settled();
            const graded = performance.now();
            await new Promise((r) => requestAnimationFrame(() => r()));
            rows.push({ total: graded - t0, drawn: p.timing.drawnMs, encode: p.timing.encodeWorkMs,
                        grade: p.timing.gradeWorkMs, frame: performance.now() - t0 });
        }
        const median = (key) => rows.map((r) => r[key]).sort((a, b) => a - b)[rows.length >> 1];
        return { edits: rows.length, medianMs: median('total'), maxMs: Math.max(...rows.map((r) => r.total)),
                 drawnMedianMs: median('drawn'), encodeMedianMs: median('encode'), gradeMedianMs: median('grade'),
                 toNextFrameMedianMs: median('frame') };
    });
}

// The longest task on the page's main thread in a trace: Chromium's RunTask
// events on the renderer's main thread of the page's frame.
function longestMainTask(trace) {
    const events = JSON.parse(Buffer.from(trace).toString('utf8')).traceEvents;
    const started = events.find((e) => e.name === 'TracingStartedInBrowser');
    const pids = new Set((started?.args?.data?.frames ?? []).map((f) => f.processId));
    const mains = new Set(events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args.name === 'CrRendererMain' &&
                                              (pids.size === 0 || pids.has(e.pid)))
                                .map((e) => `${e.pid}:${e.tid}`));
    const tasks = events.filter((e) => e.name === 'RunTask' && e.ph === 'X' && mains.has(`${e.pid}:${e.tid}`));
    return { tasks: tasks.length, longestMs: Math.max(0, ...tasks.map((e) => e.dur / 1000)) };
}

async function marginShown(page, label) {
    try {
        await page.waitForFunction(() => { const s = window.pdf417Preview.seqs(); return s.margin === s.edit; },
                                   { timeout: 30000 });
    } catch (e) {
        check(false, `${label}: the margin of the last edit was not shown: ${e.message}`);
    }
}

// Edits that come while a grade runs: ten in ten tasks back to back make a
// grade or two (three where a worker's answer slips between them), not ten,
// and end on the last; a margin in flight when an
// edit comes is dropped, and the newer edit's margin shown.
async function checkSuperseded(page, args, work) {
    await page.evaluate(() => window.pdf417Preview.autoMargin(false));
    const burst = await page.evaluate(async () => {
        const p = window.pdf417Preview;
        const text = document.getElementById('text');
        const before = p.calls();
        const channel = new MessageChannel();
        await new Promise((done) => {
            let i = 0;
            channel.port1.onmessage = () => {
                text.value = 'burst ' + i;
                text.dispatchEvent(new Event('input', { bubbles: true }));
                if (++i < 10) channel.port2.postMessage(null);
                else done();
            };
            channel.port2.postMessage(null);
        });
        await p.settled();
        const after = p.calls();
        return { encodes: after.encode - before.encode, grades: after.grade - before.grade, seqs: p.seqs() };
    });
    check(burst.encodes <= 5 && burst.grades <= 3,
          `ten edits in a row made ${burst.encodes} encodings and ${burst.grades} grades`);
    check(burst.seqs.drawn === burst.seqs.edit && burst.seqs.graded === burst.seqs.edit,
          `ten edits in a row end on ${JSON.stringify(burst.seqs)}`);
    const c = { scheme: 'general', note: 'the last of ten edits', message: 'burst 9' };
    const s = await shown(page);
    const nat = native(args.encode, work, c);
    checkImage(c, s, nat);
    if (nat.exit === 0) checkGrade(c, s, nativeGrade(args.grade, work, c, false));

    const margins = await page.evaluate(async () => {
        const p = window.pdf417Preview;
        const text = document.getElementById('text');
        p.autoMargin(true);
        const before = p.margins();
        text.value = 'first margin';
        text.dispatchEvent(new Event('input', { bubbles: true }));
        // The grade is shown and its margin asked for before this runs.
        await p.settled();
        text.value = 'second margin';
        text.dispatchEvent(new Event('input', { bubbles: true }));
        return before;
    });
    await marginShown(page, 'a margin superseded');
    check((await page.evaluate(() => window.pdf417Preview.margins())) === margins + 1,
          'a margin of an edit already superseded was shown');
    return burst;
}

// A module the workers cannot fetch is said in words, not waited for: the
// site served again without it, at an origin of its own, so that no service
// worker has it either.
async function checkUnloadable(browser, site) {
    const copy = mkdtempSync(path.join(tmpdir(), 'pdf417-preview-nowasm-'));
    cpSync(site, copy, { recursive: true, filter: (f) => !f.endsWith('.wasm') });
    const { server, url } = await startServer(copy);
    const page = await browser.newPage();
    try {
        await page.goto(url, { waitUntil: 'load' });
        const failure = await page.evaluate(() => Promise.race([
            window.pdf417Preview.ready.then(() => 'ready', (e) => e.message),
            new Promise((r) => setTimeout(() => r('still loading after 20 s'), 20000))]));
        const summary = await page.$eval('#summary', (s) => s.textContent);
        check(summary === 'The preview could not start: ' + failure && /could not be loaded/.test(failure),
              `without its module the page says "${summary}"`);
    } finally {
        await page.close();
        server.kill();
        rmSync(copy, { recursive: true, force: true });
    }
}

// Twenty keystrokes 30 ms apart, with the margin on: the page must end on the
// last message's symbol, grade and margin, whatever it dropped on the way.
async function typeFast(page, args, work) {
    const typed = ' typed fast, 20 keys';
    const c = { scheme: 'general', note: 'typed fast', message: text400.slice(0, 400 - typed.length) + typed };
    await apply(page, { ...c, message: text400.slice(0, 400 - typed.length) }, work);
    await page.evaluate(() => {
        window.pdf417Preview.autoMargin(true);
        window.longTasks = [];
        new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((e) => e.duration)))
            .observe({ type: 'longtask' });
    });
    await page.focus('#text');
    await page.evaluate(() => { const t = document.getElementById('text'); t.setSelectionRange(t.value.length, t.value.length); });
    const before = await page.evaluate(() => ({ updates: window.pdf417Preview.updates(), grades: window.pdf417Preview.grades(),
                                                calls: window.pdf417Preview.calls() }));
    await page.tracing.start({ categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline'] });
    await page.keyboard.type(typed, { delay: 30 });
    await page.waitForFunction((m) => document.getElementById('text').value === m, { timeout: 5000 }, c.message);
    await settle(page);
    const trace = await page.tracing.stop();
    const result = { keys: typed.length, ...longestMainTask(trace) };
    Object.assign(result, await page.evaluate((b) => ({
        longTasks: window.longTasks.length, longestLongTaskMs: Math.max(0, ...window.longTasks),
        drawn: window.pdf417Preview.updates() - b.updates, graded: window.pdf417Preview.grades() - b.grades,
        gradesRun: window.pdf417Preview.calls().grade - b.calls.grade,
    }), before));
    await marginShown(page, 'typed fast');
    const s = await shown(page);
    const seqs = await page.evaluate(() => window.pdf417Preview.seqs());
    check(seqs.drawn === seqs.edit && seqs.graded === seqs.edit, `typed fast: the page ends on ${JSON.stringify(seqs)}`);
    const nat = native(args.encode, work, c);
    checkImage(c, s, nat);
    if (nat.exit === 0) checkGrade(c, s, nativeGrade(args.grade, work, c, true));
    check(/^Last edit drawn in \d+ ms, graded in \d+ ms\.$/.test(await page.$eval('#timing', (t) => t.textContent)),
          'typed fast: the page does not say how long the last edit took');
    return result;
}

// ---- the run -----------------------------------------------------------------------------

async function main() {
    const args = parseArgs(process.argv.slice(2));
    const out = args.out ?? mkdtempSync(path.join(tmpdir(), 'pdf417-preview-test-'));
    mkdirSync(out, { recursive: true });
    const work = mkdtempSync(path.join(tmpdir(), 'pdf417-preview-work-'));
    const profile = mkdtempSync(path.join(tmpdir(), 'pdf417-preview-profile-'));
    const { server, url } = await startServer(args.site);
    const browser = await launchBrowser(profile);
    const report = {};
    try {
        const page = await browser.newPage();
        await page.setViewport({ width: 1360, height: 900 });
        const errors = [];
        page.on('pageerror', (e) => errors.push(e.message));
        const t0 = Date.now();
        await page.goto(url, { waitUntil: 'load' });
        await page.evaluate(() => window.pdf417Preview.ready);
        await settle(page);
        report.loadMs = Date.now() - t0;
        report.pageReadyMs = await page.evaluate(() => window.pdf417Preview.timing.loadMs);

        // The sweeps are checked below, one at a time.
        await page.evaluate(() => window.pdf417Preview.autoMargin(false));
        let images = 0;
        for (const c of requests()) {
            await apply(page, c, work);
            const s = await shown(page);
            const nat = native(args.encode, work, c);
            checkImage(c, s, nat);
            if (nat.exit === 0) checkGrade(c, s, nativeGrade(args.grade, work, c, false));
            ++images;
        }
        let printed = 0;
        for (const c of prints()) {
            await apply(page, c, work);
            await page.evaluate(() => window.pdf417Preview.sweepMargin());
            const s = await shown(page);
            const nat = native(args.encode, work, c);
            checkImage(c, s, nat);
            if (nat.exit === 0) checkGrade(c, s, nativeGrade(args.grade, work, c, true));
            ++printed;
        }
        report.prints = printed;

        // A printer setting the grader refuses is refused in its words.
        await apply(page, { scheme: 'general', blur: '25' }, work);
        const badBlur = await page.evaluate(() => ({ kind: window.pdf417Preview.graded().kind,
                                                      text: document.getElementById('grade-refusal-text').textContent }));
        check(badBlur.kind === 1 && badBlur.text === '--print-blur must be 0 to 20 dots',
              `a blur of 25 shows ${JSON.stringify(badBlur)}`);

        // A printer profile picked beside the Printer fields fills them through
        // the tools' own reader, and the page grades as pdf417-grade --printer.
        const profiled = { scheme: 'general', note: 'printer profile', message: 'profiled' };
        await apply(page, profiled, work);
        const profileFile = path.join(work, 'printer.json');
        writeFileSync(profileFile, JSON.stringify({ version: 1, printer_resolution: 300, gain_along_dots: 0.6,
                                                    gain_across_dots: 0.3, blur_dots: 0.5, ink: 0.07, paper: 0.83 }));
        await (await page.$('#printer-file')).uploadFile(profileFile);
        await page.waitForFunction(() => document.getElementById('paper').value === '0.8300', { timeout: 10000 });
        await settle(page);
        const filled = await page.evaluate(() => ['gain-unit', 'gain-x', 'gain-y', 'blur', 'ink', 'paper']
            .map((id) => document.getElementById(id).value));
        check(JSON.stringify(filled) === JSON.stringify(['dots', '0.6000', '0.3000', '0.5000', '0.0700', '0.8300']),
              `the profile filled the Printer fields as ${filled}`);
        if (native(args.encode, work, profiled).exit === 0)
            checkGrade(profiled, await shown(page),
                       nativeGrade(args.grade, work, { ...profiled, printer: profileFile }, false));
        // One from a later version is refused with its field named.
        const laterFile = path.join(work, 'later.json');
        writeFileSync(laterFile, '{"version": 2}');
        await (await page.$('#printer-file')).uploadFile(laterFile);
        await page.waitForFunction(() => document.getElementById('printer-note').dataset.refused !== undefined,
                                   { timeout: 10000 });
        const refusedProfile = await page.$eval('#printer-note', (n) => ({ field: n.dataset.refused, text: n.textContent }));
        check(refusedProfile.field === 'version' && refusedProfile.text.includes('version: 2 is of a later pdf417-grade'),
              `a later profile shows ${JSON.stringify(refusedProfile)}`);

        await checkFits(page, args.encode, work, report);

        // Once the grade is shown the margin is swept by itself.
        await page.evaluate(() => window.pdf417Preview.autoMargin(true));
        const margins0 = await page.evaluate(() => window.pdf417Preview.margins());
        await apply(page, { scheme: 'general', gainUnit: 'X', gainX: '0.1', gainY: '0.1', message: 'by itself' }, work);
        try {
            await page.waitForFunction((n) => window.pdf417Preview.margins() > n, { timeout: 20000 }, margins0);
            check(await page.$eval('#margin-plot', (p) => !p.hidden), 'the swept margin is not shown');
        } catch (e) {
            check(false, 'the margin was not swept once graded: ' + e.message);
        }
        report.margin = await page.evaluate(() => ({ workMs: window.pdf417Preview.timing.marginWorkMs,
                                                     afterGradeMs: window.pdf417Preview.timing.marginAfterGradeMs }));
        let refused = 0;
        for (const c of refusals()) {
            await apply(page, c, work);
            checkRefusal(c, await shown(page), native(args.encode, work, c));
            ++refused;
        }
        report.requests = images;
        report.refusals = refused;

        // A change of units alone changes nothing that is sent.
        await apply(page, { scheme: 'paper', note: 'units', width: 2.5, moduleWidth: 0.0125 }, work);
        const inInches = await shown(page);
        await page.select('#units', 'mm');
        const inMm = await shown(page);
        check(inMm.params === inInches.params && Buffer.compare(inMm.canvas.bits, inInches.canvas.bits) === 0,
              'switching to millimetres changed the records or the image');
        check((await page.$eval('#width', (w) => w.value)) === '63.5', 'the width is not shown in millimetres');

        // The buttons themselves, through the browser's own downloads.
        const downloads = path.join(work, 'downloads');
        mkdirSync(downloads);
        const c = { scheme: 'paper', note: 'downloads', width: 2, xshave: 1, message: 'download me' };
        await apply(page, c, work);
        const nat = native(args.encode, work, c);
        const cdp = await page.createCDPSession();
        await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
        for (const f of ['png', 'pbm', 'svg']) {
            await page.click(`[data-download=${f}]`);
            const file = path.join(downloads, 'symbol.' + f);
            for (let i = 0; i < 100 && !existsSync(file); ++i) await new Promise((r) => setTimeout(r, 50));
            check(existsSync(file) && Buffer.compare(readFileSync(file), nat.files[f]) === 0,
                  `the ${f} button's download differs from pdf417-encode's`);
        }
        await page.click('#print-download');
        const printFile = path.join(downloads, 'print.png');
        for (let i = 0; i < 100 && !existsSync(printFile); ++i) await new Promise((r) => setTimeout(r, 50));
        check(existsSync(printFile) && Buffer.compare(readFileSync(printFile), nativeGrade(args.grade, work, c, true).model) === 0,
              "the print button's download differs from pdf417-grade --print-model's");

        // The keyboard alone: type into the message, zoom with + on the symbol.
        await apply(page, { scheme: 'general', message: 'keys' }, work);
        const beforeKeys = await page.evaluate(() => window.pdf417Preview.updates());
        await page.focus('#text');
        await page.keyboard.type('!');
        try {
            await page.waitForFunction((n) => window.pdf417Preview.updates() > n, { timeout: 5000 }, beforeKeys);
        } catch {
            check(false, 'typing did not redraw');
        }
        await page.focus('#canvas-frame');
        const zoom0 = await page.$eval('#zoom', (z) => z.value);
        await page.keyboard.press('+');
        check((await page.$eval('#zoom', (z) => z.value)) !== zoom0, '+ on the symbol did not zoom');

        report.edit400 = await measureEdits(page);
        report.typing = await typeFast(page, args, work);
        report.burst = await checkSuperseded(page, args, work);
        await checkUnloadable(browser, args.site);

        // The module is the workers': the page's own thread never fetched it.
        const onPage = await page.evaluate(() => performance.getEntriesByType('resource').map((r) => r.name)
            .filter((n) => /pdf417-preview\.(js|wasm)$/.test(n)));
        check(onPage.length === 0, 'the page\'s main thread loaded the module: ' + onPage.join(', '));

        // Readable at 200 %: a window of 1280 device pixels at twice the scale,
        // without sideways scrolling.
        await page.setViewport({ width: 640, height: 900, deviceScaleFactor: 2 });
        const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
        check(overflow <= 0, `at 200 % the page is ${overflow} CSS pixels wider than the window`);

        // Offline once loaded: the service worker serves the page, its workers
        // and the module again, with nothing left in the HTTP cache.
        await page.setViewport({ width: 1360, height: 900 });
        await page.evaluate(() => navigator.serviceWorker.ready);
        await cdp.send('Network.clearBrowserCache');
        await page.setOfflineMode(true);
        await page.reload({ waitUntil: 'load' });
        await page.evaluate(() => window.pdf417Preview.ready);
        await settle(page);
        check(await page.evaluate(() => document.body.dataset.outcome === 'image' && window.pdf417Preview.graded() !== null),
              'offline, the page does not draw and grade');
        await page.setOfflineMode(false);

        if (args.screenshot) {
            await page.reload({ waitUntil: 'load' });
            await page.evaluate(() => window.pdf417Preview.ready);
            await apply(page, { scheme: 'general', message: 'Orvane PDF417 preview: the plug-in\'s own pixels', ecc: 3, xshave: 1,
                                gainUnit: 'X', gainX: '0.15', gainY: '0.1', blur: '0.7' }, work);
            await marginShown(page, 'the screenshot');
            // Tall enough for the grade panels beside the form.
            await page.setViewport({ width: 1360, height: 1960 });
            await page.select('#zoom', '1');
            await page.evaluate(() => window.scrollTo(0, 0));
            await page.screenshot({ path: args.screenshot });
        }
        check(errors.length === 0, 'errors in the page: ' + errors.join('; '));
    } finally {
        await browser.close();
        server.kill();
        rmSync(work, { recursive: true, force: true });
        rmSync(profile, { recursive: true, force: true });
    }
    writeFileSync(path.join(out, 'preview-test.json'), JSON.stringify(report, null, 2) + '\n');
    console.log(`preview: ${report.requests} requests and ${report.refusals} refusals checked against pdf417-encode`);
    console.log(`preview: page and module loaded, first symbol drawn and graded in ${report.loadMs} ms (the page ready ${report.pageReadyMs.toFixed(0)} ms after navigation)`);
    const e = report.edit400;
    console.log(`preview: ${report.prints} prints with gain and blur checked against pdf417-grade's print, map and margin`);
    console.log(`preview: 400-byte message at 300 dpi, ${e.edits} edits: encoded, printed, graded and drawn ${e.medianMs.toFixed(1)} ms after the input (median; max ${e.maxMs.toFixed(1)} ms; the symbol drawn after ${e.drawnMedianMs.toFixed(1)} ms; in the workers, encoding ${e.encodeMedianMs.toFixed(1)} ms, printing and grading ${e.gradeMedianMs.toFixed(1)} ms), on screen by the next frame, ${e.toNextFrameMedianMs.toFixed(1)} ms`);
    const t = report.typing;
    console.log(`preview: ${t.keys} keys typed 30 ms apart: longest main-thread task ${t.longestMs.toFixed(1)} ms (of ${t.tasks} traced), ${t.longTasks} long tasks over 50 ms; ${t.drawn} symbols drawn, ${t.gradesRun} grades run and ${t.graded} shown`);
    console.log(`preview: ten edits in a row: ${report.burst.encodes} encodings and ${report.burst.grades} grades run`);
    console.log(`preview: the margin took ${report.margin.workMs.toFixed(0)} ms in its worker, shown ${report.margin.afterGradeMs.toFixed(0)} ms after the grade`);
    if (report.fitMs !== undefined)
        console.log(`preview: the best settings for an 85-byte label in a 2 x 1 in field took ${report.fitMs.toFixed(0)} ms in their worker`);
    if (failures.length) {
        for (const f of failures) console.error('FAIL: ' + f);
        process.exit(1);
    }
    console.log('preview: all checks passed');
}

main().catch((e) => { console.error(e); process.exit(1); });
