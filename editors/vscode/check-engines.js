// Fails when a package of the lock file does not accept the Node.js of Debian 12 (18.19), on
// which the extension must build.
const fs = require('fs');
const semver = require('semver');
const lock = JSON.parse(fs.readFileSync(`${__dirname}/package-lock.json`, 'utf8'));
const node = process.argv[2] || '18.19.0';
let bad = 0;
for (const [where, entry] of Object.entries(lock.packages)) {
  const wanted = entry.engines && entry.engines.node;
  if (!where || !wanted || semver.satisfies(node, wanted)) continue;
  console.error(`${where.replace(/^node_modules\//, '')}@${entry.version} wants Node.js ${wanted}`);
  bad++;
}
if (bad) process.exit(1);
console.log(`every package of the lock file accepts Node.js ${node}`);
