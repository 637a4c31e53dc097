import { defineConfig } from 'vitest/config';

// Browser tests: the built page served on loopback, driven in Debian's Chromium.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['tests/browser/**/*.test.ts'],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
    // The preview answers on timers; give polled checks room on a busy machine.
    expect: { poll: { timeout: 8_000 } },
  },
});
