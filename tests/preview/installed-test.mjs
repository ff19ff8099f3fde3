// The preview as a package installs it: the page served by the command
// given (the installed pdf417-preview, or python3 -m http.server over the
// unpacked zip) is loaded in headless Chromium, and for a few requests its
// records, its pixels and its three downloads must be those of the
// installed pdf417-encode; a server that says it stops on SIGINT must then
// do so with exit status 0.
//
//   node installed-test.mjs --encode PATH [--stops-on-sigint] -- SERVER-COMMAND...
// Chromium: $CHROMIUM, else chromium or chromium-browser on PATH.

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, startCommand } from './browser.mjs';
import { apply, native, pbmRaster, settle, shown } from './page.mjs';

function parseArgs(argv) {
    const args = { encode: null, stopsOnSigint: false, server: [] };
    for (let i = 0; i < argv.length; ++i) {
        if (argv[i] === '--encode' && argv[i + 1] !== undefined) args.encode = argv[++i];
        else if (argv[i] === '--stops-on-sigint') args.stopsOnSigint = true;
        else if (argv[i] === '--') { args.server = argv.slice(i + 1); break; }
        else throw new Error(`unknown argument ${argv[i]}`);
    }
    if (!args.encode || args.server.length === 0)
        throw new Error('usage: installed-test.mjs --encode PATH [--stops-on-sigint] -- SERVER-COMMAND...');
    return args;
}

// A few requests of different shapes: each scheme, a level, shaves, a field
// size, binary data.
const requests = [
    { scheme: 'general', note: 'defaults' },
    { scheme: 'paper', note: 'level 5, x-shave 1, 2 inches wide', ecc: 5, xshave: 1, width: 2 },
    { scheme: 'codewords', note: '600 dpi', resolution: 600, moduleWidth: 0.01, rowHeight: 0.03, message: 'Installed' },
    { scheme: 'general', note: 'binary', file: Uint8Array.from({ length: 200 }, (_, i) => (i * 37 + 5) & 0xff), ecc: 3 },
];

function compare(c, page, tool, failures) {
    const label = `${c.scheme}, ${c.note}`;
    if (tool.exit !== 0) return failures.push(`${label}: pdf417-encode failed: ${tool.stderr}`);
    if (page.outcome !== 'image') return failures.push(`${label}: the page shows ${page.outcome}: ${page.text}`);
    if (page.params !== tool.params) failures.push(`${label}: the records differ:\n${page.params}\nvs\n${tool.params}`);
    const raster = pbmRaster(tool.files.pbm);
    if (page.canvas.width !== raster.width || page.canvas.height !== raster.height ||
        Buffer.compare(page.canvas.bits, raster.bits) !== 0)
        failures.push(`${label}: the drawn symbol is not pdf417-encode's`);
    for (const f of ['png', 'pbm', 'svg'])
        if (!Buffer.isBuffer(page.files[f]) || Buffer.compare(page.files[f], tool.files[f]) !== 0)
            failures.push(`${label}: the ${f} download differs from pdf417-encode's`);
    if (!page.grade || !page.grade.shown) failures.push(`${label}: no grade shown`);
}

function stopped(server) {
    return new Promise((resolve) => {
        if (server.exitCode !== null) return resolve(server.exitCode);
        const timer = setTimeout(() => { server.kill('SIGKILL'); resolve('not stopped in 10 s'); }, 10000);
        server.on('exit', (code, signal) => { clearTimeout(timer); resolve(code ?? signal); });
    });
}

async function main() {
    const args = parseArgs(process.argv.slice(2));
    const work = mkdtempSync(path.join(tmpdir(), 'pdf417-installed-work-'));
    const profile = mkdtempSync(path.join(tmpdir(), 'pdf417-installed-profile-'));
    const failures = [];
    const { server, url } = await startCommand(args.server);
    let browser = null;
    try {
        browser = await launchBrowser(profile);
        const page = await browser.newPage();
        const errors = [];
        page.on('pageerror', (e) => errors.push(e.message));
        await page.goto(url, { waitUntil: 'load' });
        await page.evaluate(() => Promise.race([window.pdf417Preview.ready,
                                                new Promise((_, no) => setTimeout(() => no(new Error('not ready in 30 s')), 30000))]));
        await settle(page);
        await page.evaluate(() => window.pdf417Preview.autoMargin(false));
        for (const c of requests) {
            await apply(page, c, work);
            compare(c, await shown(page), native(args.encode, work, c), failures);
        }
        if (errors.length) failures.push('errors in the page: ' + errors.join('; '));
    } finally {
        if (browser) await browser.close();
        if (args.stopsOnSigint) {
            server.kill('SIGINT');
            const code = await stopped(server);
            if (code !== 0) failures.push(`the server did not stop on SIGINT with exit status 0: ${code}`);
        } else {
            server.kill();
        }
        rmSync(work, { recursive: true, force: true });
        rmSync(profile, { recursive: true, force: true });
    }
    if (failures.length) {
        for (const f of failures) console.error('FAIL: ' + f);
        process.exit(1);
    }
    console.log(`installed preview at ${url}: ${requests.length} requests drawn and downloaded as pdf417-encode writes them`);
}

main().catch((e) => { console.error(e); process.exit(1); });
