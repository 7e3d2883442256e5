#!/usr/bin/env bash
# What a person would otherwise write: the web-console steps with kubectl and the openssl command
# line. Needs KUBECONFIG; prints the decrypted console URL. Usage: kubectl_web_console.sh VM
set -euo pipefail
vm=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
kubectl get virtualmachines.vm.orx.dev "$vm" -o jsonpath='{.spec.powerState}' >"$dir/power"
[[ "$(cat "$dir/power")" != PoweredOff ]]
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$dir/key.pem" 2>/dev/null
# The request carries the PKCS #1 body under the label "PUBLIC KEY".
openssl rsa -in "$dir/key.pem" -RSAPublicKey_out 2>/dev/null | sed 's/RSA PUBLIC KEY/PUBLIC KEY/' >"$dir/pub.pem"
{
  echo "apiVersion: vm.orx.dev/v1alpha2"
  echo "kind: VirtualMachineWebConsoleRequest"
  echo "metadata: {generateName: $vm-}"
  echo "spec:"
  echo "  name: $vm"
  echo "  publicKey: |"
  sed 's/^/    /' "$dir/pub.pem"
} >"$dir/request.yaml"
name=$(kubectl create -f "$dir/request.yaml" -o jsonpath='{.metadata.name}')
for _ in $(seq 1 1200); do
  response=$(kubectl get virtualmachinewebconsolerequests.vm.orx.dev "$name" -o jsonpath='{.status.response}')
  [[ -n "$response" ]] && break
  sleep 0.1
done
echo "$response" | base64 -d >"$dir/cipher"
openssl pkeyutl -decrypt -inkey "$dir/key.pem" -in "$dir/cipher" -pkeyopt rsa_padding_mode:oaep \
  -pkeyopt rsa_oaep_md:sha512 -pkeyopt rsa_mgf1_md:sha512
echo
