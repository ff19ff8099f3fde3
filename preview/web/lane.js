// One worker (worker.js) seen from the page.  A call in WebAssembly cannot be
// stopped once it runs, so work that a newer edit makes stale goes through
// latest(): at most one such call runs and one waits, and each newer one
// takes the waiting one's place.  call() is for what must be answered (a
// download), posted at once.
export class Lane {
    constructor(name) {
        this.worker = new Worker(new URL('worker.js', import.meta.url), { type: 'module', name });
        this.replies = new Map(); // id → { resolve, reject }
        this.nextId = 1;
        this.sent = 0; // calls posted, for the test
        this.running = false;
        this.waiting = null; // { name, request, resolve, reject }
        this.failure = null;
        this.ready = new Promise((resolve, reject) => { this.started = { resolve, reject }; });
        // Whoever waits for it is told; a failure no one waited for shows in the calls.
        this.ready.catch(() => {});
        this.worker.addEventListener('message', (e) => this.receive(e.data));
        this.worker.addEventListener('error', (e) => {
            e.preventDefault();
            this.fail(`the ${name} worker failed: ${e.message || 'its script could not be loaded'}`);
        });
        this.worker.addEventListener('messageerror', () => this.fail(`the ${name} worker sent what cannot be read`));
    }

    // Resolves with { result, ms }: the worker's result and how long it took there.
    call(name, request) {
        if (this.failure) return Promise.reject(new Error(this.failure));
        const id = this.nextId++;
        ++this.sent;
        return new Promise((resolve, reject) => {
            this.replies.set(id, { resolve, reject });
            this.worker.postMessage({ id, name, request });
        });
    }

    // As call(), or null once a newer latest() or drop() has taken its place
    // before it ran.
    latest(name, request) {
        this.drop();
        const job = new Promise((resolve, reject) => { this.waiting = { name, request, resolve, reject }; });
        this.next();
        return job;
    }

    // The waiting call, if any, is not made.
    drop() {
        if (this.waiting) this.waiting.resolve(null);
        this.waiting = null;
    }

    next() {
        if (this.running || !this.waiting) return;
        const { name, request, resolve, reject } = this.waiting;
        this.waiting = null;
        this.running = true;
        this.call(name, request).then(resolve, reject).finally(() => {
            this.running = false;
            this.next();
        });
    }

    receive(message) {
        if ('defaults' in message) return this.started.resolve(message.defaults);
        if ('failed' in message) return this.fail('the WebAssembly module could not be loaded: ' + message.failed);
        const reply = this.replies.get(message.id);
        if (!reply) return;
        this.replies.delete(message.id);
        if ('error' in message) reply.reject(new Error(message.error));
        else reply.resolve({ result: message.result, ms: message.ms });
    }

    // Whatever waits is told; later calls fail at once.
    fail(why) {
        this.failure = why;
        this.started.reject(new Error(why));
        for (const { reject } of this.replies.values()) reject(new Error(why));
        this.replies.clear();
        if (this.waiting) this.waiting.reject(new Error(why));
        this.waiting = null;
        this.worker.terminate();
    }
}
