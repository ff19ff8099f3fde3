// What the browser tests share: the page's site served by a static web
// server, and headless Chromium with a profile of its own.
// Chromium: $CHROMIUM, else chromium or chromium-browser on PATH.

import { spawn, spawnSync } from 'node:child_process';
import puppeteer from 'puppeteer-core';

function findChromium() {
    if (process.env.CHROMIUM) return process.env.CHROMIUM;
    for (const name of ['chromium', 'chromium-browser']) {
        const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
        if (found.status === 0) return found.stdout.trim();
    }
    throw new Error('no Chromium: install it (scripts/setup --preview) or set CHROMIUM');
}

// A server started by a command line, once it has printed its address
// (http://127.0.0.1:PORT/ or python's "port PORT"); stop it with
// server.kill().
export function startCommand(argv) {
    return new Promise((resolve, reject) => {
        const server = spawn(argv[0], argv.slice(1), { stdio: ['ignore', 'pipe', 'pipe'] });
        let seen = '';
        const timer = setTimeout(() => reject(new Error('the server did not start: ' + seen)), 10000);
        server.stdout.on('data', (d) => {
            seen += d;
            const m = /http:\/\/127\.0\.0\.1:(\d+)\/|port (\d+)/.exec(seen);
            if (m) { clearTimeout(timer); resolve({ server, url: `http://127.0.0.1:${m[1] ?? m[2]}/` }); }
        });
        server.stderr.on('data', (d) => { if (!/HTTP\/1\.[01]" \d{3}/.test(d)) seen += d; }); // not python's request log
        server.on('error', (e) => { clearTimeout(timer); reject(e); });
        server.on('exit', (code) => { clearTimeout(timer); reject(new Error(`the server exited (${code}): ${seen}`)); });
    });
}

// python3 -m http.server on a free port, as any static web server serves the page.
export function startServer(site) {
    return startCommand(['python3', '-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', site, '0']);
}

// profile: a fresh folder the caller removes.
export function launchBrowser(profile) {
    const chromeArgs = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                        '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
    if (process.getuid && process.getuid() === 0) chromeArgs.push('--no-sandbox');
    return puppeteer.launch({ executablePath: findChromium(), args: chromeArgs, headless: true,
                              userDataDir: profile, protocolTimeout: 60000 });
}
