// Script text that window benchmarks put in front of what they run in the page.

// `watchFrames()` follows the page's frames from now on: `longestGap` is the longest time
// between two frames, until `stop()`.
export const watchFrames = `
  const watchFrames = () => {
    const watch = { longestGap: 0, isRunning: true, stop() { this.isRunning = false; } };
    let last = performance.now();
    const frame = (now) => {
      watch.longestGap = Math.max(watch.longestGap, now - last);
      last = now;
      if (watch.isRunning) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    return watch;
  };`;
