// The page as the browser tests drive it, and the tool it is checked
// against: a request's settings applied to the form, what the page then shows
// and downloads, and what pdf417-encode writes for the same request.

import { spawnSync } from 'node:child_process';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';

// Lengths are given in the case's units, as a user types them.
export const MM = 25.4;

// The flags the test itself means, in inches, independent of the page's code.
export function flagsOf(c) {
    const toIn = (v) => (c.units === 'mm' ? v / MM : v);
    if (c.paramsOnly) return ['--params-only', ...(c.raw ?? []).flatMap((r) => ['--param', r])];
    const f = ['--scheme', c.scheme, '--resolution', String(c.resolution ?? 300)];
    if (c.moduleWidthText !== undefined) f.push('--module-width', c.moduleWidthText);
    else f.push('--module-width', String(c.moduleWidth !== undefined ? toIn(c.moduleWidth) : 0.01333333));
    f.push('--row-height', String(c.rowHeight !== undefined ? toIn(c.rowHeight) : 0.02666667));
    if (c.width !== undefined) f.push('--width', String(toIn(c.width)));
    if (c.height !== undefined) f.push('--height', String(toIn(c.height)));
    f.push('--ecc', String(c.ecc ?? 2));
    if (c.xshave !== undefined) f.push('--xshave', String(c.xshave));
    if (c.yshave !== undefined) f.push('--yshave', String(c.yshave));
    if (c.readerInit) f.push('--reader-init');
    for (const r of c.raw ?? []) f.push('--param', r);
    return f;
}

export function messageOf(c) {
    if (c.file) return Buffer.from(c.file);
    return Buffer.from(c.message ?? 'Hello, PDF417', 'utf8');
}

// ---- the native side ----------------------------------------------------------------

export function native(encode, work, c) {
    const msg = path.join(work, 'message.bin');
    writeFileSync(msg, messageOf(c));
    const result = { files: {} };
    // Each run in its own process, bounded, so that a hang fails this request only.
    const options = { encoding: 'utf8', timeout: 30000 };
    const params = spawnSync(encode, [...flagsOf(c), '-i', msg, '--print-params'], options);
    if (params.error) throw new Error(`pdf417-encode --print-params: ${params.error.message}`);
    result.params = params.stdout;
    for (const format of ['png', 'pbm', 'svg']) {
        const file = path.join(work, 'native.' + format);
        rmSync(file, { force: true });
        const run = spawnSync(encode, [...flagsOf(c), '-i', msg, '-o', file], options);
        if (run.error) throw new Error(`pdf417-encode -o ${file}: ${run.error.message}`);
        result.exit = run.status;
        result.stderr = run.stderr;
        if (run.status === 0) result.files[format] = readFileSync(file);
    }
    return result;
}

// The raster of a P4 file, as packed rows.
export function pbmRaster(bytes) {
    const header = /^P4\n(\d+) (\d+)\n/.exec(bytes.subarray(0, 40).toString('latin1'));
    if (!header) throw new Error('not a PBM');
    return { width: +header[1], height: +header[2], bits: bytes.subarray(header[0].length) };
}

// ---- the page -------------------------------------------------------------------------

export async function apply(page, c, work) {
    const before = await page.evaluate(() => window.pdf417Preview.updates());
    await page.evaluate(async (c) => {
        const $ = (id) => document.getElementById(id);
        const set = (id, v) => {
            $(id).value = v;
            $(id).dispatchEvent(new Event('input', { bubbles: true }));
        };
        const choose = (id, v) => {
            $(id).value = v;
            $(id).dispatchEvent(new Event('change', { bubbles: true }));
        };
        choose('units', c.units ?? 'in');
        choose('scheme', c.scheme);
        set('resolution', String(c.resolution ?? 300));
        const inUnits = (inches) => String(c.units === 'mm' ? inches * 25.4 : inches);
        set('module-width', c.moduleWidthText ?? (c.moduleWidth !== undefined ? String(c.moduleWidth) : inUnits(0.01333333)));
        set('row-height', c.rowHeight !== undefined ? String(c.rowHeight) : inUnits(0.02666667));
        set('width', c.width !== undefined ? String(c.width) : '');
        set('height', c.height !== undefined ? String(c.height) : '');
        choose('ecc', String(c.ecc ?? 2));
        set('xshave', c.xshave !== undefined ? String(c.xshave) : '');
        set('yshave', c.yshave !== undefined ? String(c.yshave) : '');
        choose('gain-unit', c.gainUnit ?? 'dots');
        set('gain-x', c.gainX ?? '');
        set('gain-y', c.gainY ?? '');
        set('blur', c.blur ?? '');
        set('ink', '');
        set('paper', '');
        $('reader-init').checked = !!c.readerInit;
        $('params-only').checked = !!c.paramsOnly;
        set('raw', (c.raw ?? []).join('\n'));
        const radio = document.querySelector(`input[name=source][value=${c.isFile ? 'file' : 'text'}]`);
        radio.checked = true;
        radio.dispatchEvent(new Event('change', { bubbles: true }));
        if (!c.isFile) set('text', c.message ?? 'Hello, PDF417');
    }, { ...c, isFile: !!c.file, file: undefined });
    if (c.file) {
        const file = path.join(work, `upload-${Math.random().toString(36).slice(2)}.bin`);
        writeFileSync(file, Buffer.from(c.file));
        const before = await page.evaluate(() => window.pdf417Preview.updates());
        const input = await page.$('#file');
        await input.uploadFile(file);
        await page.waitForFunction((n) => window.pdf417Preview.updates() > n, { timeout: 5000 }, before);
        rmSync(file);
    }
    await settle(page);
    if (!(await page.evaluate((n) => window.pdf417Preview.updates() > n, before)))
        throw new Error('the page did not redraw');
}

// Until the newest edit is drawn and graded in the workers.
export async function settle(page) {
    await page.evaluate(() => Promise.race([window.pdf417Preview.settled(),
                                            new Promise((_, no) => setTimeout(() => no(new Error('not settled in 30 s')), 30000))]));
}

// What the page shows: the canvas as packed rows (set bit black), the records,
// the refusal, and the three downloads as the buttons make them.
export async function shown(page) {
    const s = await page.evaluate(async () => {
        const $ = (id) => document.getElementById(id);
        const b64 = (u8) => { let s = ''; for (const x of u8) s += String.fromCharCode(x); return btoa(s); };
        const out = {
            outcome: document.body.dataset.outcome,
            params: $('params').textContent,
            flags: window.pdf417Preview.flags(),
            refusalShown: !$('refusal').hidden,
            gradeShown: !$('grade-area').hidden,
            symbolShown: !$('symbol-area').hidden,
            status: $('refusal-status').textContent,
            name: $('refusal-name').textContent,
            text: $('refusal-text').textContent,
        };
        if (out.outcome === 'image') {
            const canvas = $('symbol');
            const { width, height } = canvas;
            const data = canvas.getContext('2d').getImageData(0, 0, width, height).data;
            const rowBytes = (width + 7) >> 3;
            const packed = new Uint8Array(rowBytes * height);
            for (let y = 0; y < height; ++y)
                for (let x = 0; x < width; ++x)
                    if (data[(y * width + x) * 4] < 128) packed[y * rowBytes + (x >> 3)] |= 0x80 >> (x & 7);
            out.canvas = { width, height, bits: b64(packed) };
            const g = window.pdf417Preview.graded();
            out.grade = {
                shown: !$('grade-area').hidden,
                overall: $('grade-overall').textContent,
                report: $('grade-report').textContent,
                json: g && g.json,
                map: g && g.map ? b64(await window.pdf417Preview.mapPng()) : null,
                model: g && g.print ? b64(await window.pdf417Preview.printPng()) : null,
                marginSvg: g && g.marginSvg,
                marginText: $('margin-text').hidden ? null : $('margin-text').textContent,
                plotShown: !$('margin-plot').hidden,
            };
            // The print canvas against the module's grey pixels.
            const print = $('print');
            const pd = print.getContext('2d').getImageData(0, 0, print.width, print.height).data;
            let same = g && g.print && g.print.width === print.width && g.print.height === print.height;
            for (let i = 0; same && i < g.print.pixels.length; ++i)
                same = pd[i * 4] === g.print.pixels[i] && pd[i * 4 + 1] === g.print.pixels[i];
            out.grade.printDrawn = !!same;
            out.files = {};
            for (const f of ['png', 'pbm', 'svg']) {
                try { out.files[f] = b64(await window.pdf417Preview.fileBytes(f)); } catch (e) { out.files[f] = 'error: ' + e.message; }
            }
        }
        return out;
    });
    if (s.canvas) s.canvas.bits = Buffer.from(s.canvas.bits, 'base64');
    for (const k of ['map', 'model'])
        if (s.grade && s.grade[k]) s.grade[k] = Buffer.from(s.grade[k], 'base64');
    for (const f of Object.keys(s.files ?? {}))
        if (!s.files[f].startsWith('error: ')) s.files[f] = Buffer.from(s.files[f], 'base64');
    return s;
}
