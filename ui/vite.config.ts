import { defineConfig } from 'vitest/config';

export default defineConfig({
  // esbuild compiles the JSX for Preact directly; no Babel pass is needed.
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  // Relative addresses, so the page works whatever scheme and origin the window host serves it from.
  base: './',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    // Fonts and images stay separate files the host can serve with their own types.
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    reportCompressedSize: true,
  },
  server: { host: '127.0.0.1' },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.{ts,tsx}'],
    restoreMocks: true,
  },
});
