// The page's background worker (vdp-solver.js, around the module of solver_worker.cpp): takes a
// job as a message { id, kind, params } and answers { id, answer } with the answer's doubles,
// one job after the other. Jobs that come in while the module loads wait for it. When the
// module cannot run it answers { broken } once: the page then computes the jobs itself. Its
// names stay in a scope of their own, apart from the module's.
"use strict";
(() => {
  const waiting = [];
  let ready = false;

  function runJob(job) {
    Module.HEAPF64.set(job.params, Module._vdp_job_params(job.params.length) >> 3);
    const count = Module._vdp_job(job.kind);
    const at = Module._vdp_job_answer() >> 3;
    const answer = Module.HEAPF64.slice(at, at + count);
    postMessage({ id: job.id, answer }, [answer.buffer]);
  }

  Module.onRuntimeInitialized = () => {
    ready = true;
    waiting.splice(0).forEach(runJob);
  };
  Module.onAbort = () => postMessage({ broken: "its module failed" });
  self.onmessage = (e) => {
    if (ready) runJob(e.data); else waiting.push(e.data);
  };
})();
