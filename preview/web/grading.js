// The grading panels: the current image's grade as printed, in the grader's
// own report, print, codeword map and margin.  The margin sweep prints and
// grades the symbol some forty times: it waits for a pause in the typing
// rather than running on every keystroke.
import { $ } from './dom.js';
import { applyZoom, drawPrint } from './drawing.js';
import { GradedKind } from './module.js';

const MARGIN_PAUSE_MS = 800;

export class GradePanels {
    // grade(margin): the module's grade of the current image, or null for no
    // image.  timing.lastMarginMs is kept up to date.
    constructor(grade, timing) {
        this.grade = grade;
        this.timing = timing;
        this.graded = null; // what the panels show
        this.timer = 0;
        this.auto = true; // the test turns it off while it checks many requests
        this.sweeps = 0;
        this.urls = { map: null, margin: null };
        $('margin-run').addEventListener('click', () => this.sweep());
    }

    hasGrade() { return this.graded !== null && this.graded.kind === GradedKind.Graded; }

    // command: the same with pdf417-grade.
    show(g, command) {
        this.graded = g;
        $('grade-area').hidden = g === null;
        if (g === null) return;
        $('grade-command').textContent = command;
        const graded = g.kind === GradedKind.Graded;
        $('grade-refusal').hidden = graded;
        $('grade-report').hidden = !graded;
        $('grade-pictures').hidden = !graded;
        if (!graded) {
            $('grade-overall').textContent = g.kind === GradedKind.Usage ? 'pdf417-grade would not take this printer.'
                                                                         : 'Nothing to grade.';
            $('grade-refusal-text').textContent = g.report;
            return;
        }
        // The grader's own line, so that letter and number read as the tool prints them.
        const overall = /^overall grade: (.*)$/m.exec(g.report);
        $('grade-overall').textContent = 'Overall grade: ' + (overall ? overall[1] : '?');
        $('grade-report').textContent = g.report;
        drawPrint($('print'), g.print);
        this.showUrl('grade-map', 'map', g.map, 'image/png');
        applyZoom();
    }

    showUrl(id, key, bytes, type) {
        if (this.urls[key]) URL.revokeObjectURL(this.urls[key]);
        this.urls[key] = URL.createObjectURL(new Blob([bytes], { type }));
        $(id).src = this.urls[key];
    }

    showMargin(g) {
        const ok = g !== null && g.kind === GradedKind.Graded;
        $('margin-plot').hidden = !ok;
        $('margin-text').hidden = !ok;
        if (!ok) return;
        this.graded.marginSvg = g.marginSvg;
        this.graded.marginText = g.marginText;
        this.showUrl('margin-plot', 'margin', g.marginSvg, 'image/svg+xml');
        $('margin-text').textContent = g.marginText;
        $('margin-state').textContent = `Swept in ${this.timing.lastMarginMs.toFixed(0)} ms.`;
    }

    // The sweep of the current image and printer, now.
    sweep() {
        clearTimeout(this.timer);
        this.timer = 0;
        if (!this.hasGrade()) return;
        const started = performance.now();
        const g = this.grade(true);
        this.timing.lastMarginMs = performance.now() - started;
        this.showMargin(g);
        ++this.sweeps;
    }

    // The sweep once the typing pauses.
    later() {
        clearTimeout(this.timer);
        this.timer = 0;
        $('margin-plot').hidden = true;
        $('margin-text').hidden = true;
        if (!this.hasGrade()) {
            $('margin-state').textContent = '';
            return;
        }
        $('margin-state').textContent = 'The margin is swept once the typing pauses, or now with the button.';
        if (!this.auto) return;
        this.timer = setTimeout(() => {
            $('margin-state').textContent = 'Sweeping the margin…';
            // Let the words show before the sweep holds the page.
            requestAnimationFrame(() => setTimeout(() => this.sweep(), 0));
        }, MARGIN_PAUSE_MS);
    }
}
