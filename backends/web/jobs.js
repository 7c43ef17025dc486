// The page's side of its background jobs (jobs.cpp): a plain worker, vdp-solver.js, started at
// the first job (the true cycle, a K of the sweep, a stretch of the true orbit), takes each job
// as a message and answers with its doubles; the answers wait here until the program takes
// them. When the browser has no worker, refuses one, or its files do not load, broken says so,
// and the program computes the jobs itself.
Module.vdpJobs = {
  worker: null,
  broken: "",
  answers: [],
  // Jobs handed to the worker and answers from it, for the page's checks: in all, and by kind.
  posted: 0,
  answered: 0,
  answeredOfKind: {},
  kindOf: new Map(),
  post(id, kind, params) {
    if (!this.worker && !this.broken) this.start();
    if (this.broken) return false;
    this.worker.postMessage({ id, kind, params }, [params.buffer]);
    ++this.posted;
    this.kindOf.set(id, kind);
    return true;
  },
  start() {
    if (typeof Worker !== "function") {
      this.fail("none in this browser");
      return;
    }
    try {
      this.worker = new Worker("vdp-solver.js");
    } catch (e) {
      this.fail("refused");
      return;
    }
    this.worker.onmessage = (e) => {
      if (e.data.broken) {
        this.fail(e.data.broken);
      } else {
        this.answers.push(e.data);
        ++this.answered;
        const kind = this.kindOf.get(e.data.id);
        this.kindOf.delete(e.data.id);
        this.answeredOfKind[kind] = (this.answeredOfKind[kind] || 0) + 1;
      }
    };
    this.worker.onerror = (e) => {
      e.preventDefault();
      this.fail("it did not load");
    };
  },
  fail(reason) {
    this.broken = reason;
    this.answers = [];
    if (this.worker) this.worker.terminate();
    this.worker = null;
    console.warn("vdp: no background worker (" + reason + "); the true solutions are computed on the page's thread");
  },
};
