// The grading panels: the current image's grade as printed, in the grader's
// own report, print, codeword map and margin.  What they show is always of
// the symbol drawn; while that symbol's grade is on its way the previous one
// stays, marked as out of date.
import { $ } from './dom.js';
import { applyZoom, drawPixels } from './drawing.js';
import { GradedKind } from './module.js';

export class GradePanels {
    constructor() {
        this.graded = null; // what the panels show
        this.urls = { margin: null };
    }

    hasGrade() { return this.graded !== null && this.graded.kind === GradedKind.Graded; }

    // A newer symbol is drawn: what is shown is not its grade.
    outOfDate() {
        $('grade-area').classList.add('stale');
        $('grade-area').setAttribute('aria-busy', 'true');
        this.hideMargin('');
    }

    hide() {
        this.graded = null;
        $('grade-area').hidden = true;
    }

    // g: the module's grade; pixels and mapPixels: its print's and its map's,
    // for the canvases; command: the same with pdf417-grade.
    show(g, pixels, mapPixels, command) {
        this.graded = g;
        $('grade-area').hidden = false;
        $('grade-area').classList.remove('stale');
        $('grade-area').removeAttribute('aria-busy');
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
        drawPixels($('print'), g.print.width, g.print.height, pixels);
        drawPixels($('grade-map'), g.map.width, g.map.height, mapPixels);
        applyZoom();
        this.hideMargin('');
    }

    sweeping() { $('margin-state').textContent = 'Sweeping the margin…'; }

    showUrl(id, key, bytes, type) {
        if (this.urls[key]) URL.revokeObjectURL(this.urls[key]);
        this.urls[key] = URL.createObjectURL(new Blob([bytes], { type }));
        $(id).src = this.urls[key];
    }

    hideMargin(state) {
        $('margin-plot').hidden = true;
        $('margin-text').hidden = true;
        $('margin-state').textContent = state;
    }

    // g: the module's grade with the margin, of the grade shown; ms: how long
    // the worker took.
    showMargin(g, ms) {
        if (g.kind !== GradedKind.Graded) {
            this.hideMargin('The margin could not be swept: ' + g.report);
            return;
        }
        this.graded.marginSvg = g.marginSvg;
        this.graded.marginText = g.marginText;
        this.showUrl('margin-plot', 'margin', g.marginSvg, 'image/svg+xml');
        $('margin-text').textContent = g.marginText;
        $('margin-plot').hidden = false;
        $('margin-text').hidden = false;
        $('margin-state').textContent = `Swept in ${ms.toFixed(0)} ms.`;
    }
}
