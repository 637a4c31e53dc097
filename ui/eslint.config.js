// ESLint for the page. First the rules of hooks, which neither the type check nor Prettier sees (a
// hook called on some renders only, an effect or callback that reads a value it does not list);
// the hooks come from preact/hooks, and the rules know them by name as they know React's. Then
// typescript-eslint's recommended rules, with the type check's convention that a parameter named
// _x is unused on purpose.
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

export default tseslint.config(
  { ignores: ['dist/', 'node_modules/', 'art/'] },
  ...tseslint.configs.recommended,
  {
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
    },
  },
  {
    files: ['**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
    },
  },
);
