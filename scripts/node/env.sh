# Sourced by the scripts. The page's toolchain needs Node.js ^20.19.0 || >=22.12.0; where the
# system's Node is older, scripts/deps installs the Node pinned in this folder into .tools/node.
# That Node, when installed, comes first on PATH; npm then runs on it too.

# Node's own builds trust only the certificate authorities bundled into them, Debian's trusts the
# system's store. Every node and npm these scripts run trusts the system's store too, so that
# behind a TLS-inspecting proxy whose authority the system trusts (update-ca-certificates) the
# pinned Node downloads the page's packages like Debian's npm downloads it. A file the user
# chose is kept.
if [ -z "${NODE_EXTRA_CA_CERTS:-}" ] && [ -r /etc/ssl/certs/ca-certificates.crt ]; then
  NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt
  export NODE_EXTRA_CA_CERTS
fi
# npm's notice of a newer npm ("Run npm install -g npm@...") is not for the user of these scripts,
# which choose the npm they run.
npm_config_update_notifier=false
export npm_config_update_notifier
tessaline_node_home="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/.tools/node"
# npm links no "node" command, so the binary's own folder goes on PATH.
for tessaline_node_bin in "$tessaline_node_home"/node_modules/node-linux-*/bin; do
  if [ -x "$tessaline_node_bin/node" ]; then
    PATH="$tessaline_node_bin:$PATH"
    export PATH
  fi
done

# Whether the node on PATH can run the page's toolchain.
node_fits() {
  node -e 'const [major, minor] = process.versions.node.split(".").map(Number);
process.exit((major === 20 && minor >= 19) || (major === 22 && minor >= 12) || major > 22 ? 0 : 1)' \
    2>/dev/null
}
