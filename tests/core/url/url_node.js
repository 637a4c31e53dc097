// Serializes each input of a JSON array with the WHATWG URL parser of Node; one line per input,
// "FAIL" where the parser refuses it.
const fs = require('fs');
const inputs = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const lines = inputs.map((input) => {
    try {
        return new URL(input).href;
    } catch {
        return 'FAIL';
    }
});
fs.writeFileSync(process.argv[3], lines.join('\n') + '\n');
