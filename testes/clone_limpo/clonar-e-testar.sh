#!/usr/bin/env bash
# Clona o repositório (o commit de agora) numa pasta temporária, configura,
# compila só o teste dos esquemas da NFS-e e o roda lá: o que o build e os testes
# leem tem de vir de dentro do repositório. Antes de rodar, confere que nada do
# que a configuração escreveu aponta para fora do clone (conferir-gerados.py).
#   clonar-e-testar.sh RAIZ_DO_REPOSITORIO
set -euo pipefail
aqui="$(cd "$(dirname "$0")" && pwd)"
origem="$1"
pasta="$(mktemp -d)"
trap 'rm -rf "$pasta"' EXIT
commit="$(git -C "$origem" rev-parse HEAD)"
git clone --quiet --no-checkout "$origem" "$pasta/vindara"
git -C "$pasta/vindara" checkout --quiet "$commit"

lancador=()
if command -v ccache >/dev/null; then
  # Caminhos relativos à pasta do clone: a próxima rodada acha o que esta compilou.
  export CCACHE_BASEDIR="$pasta" CCACHE_NOHASHDIR=true
  lancador=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$pasta/vindara" -B "$pasta/vindara/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "${lancador[@]}" >"$pasta/configurar.log" 2>&1 || { cat "$pasta/configurar.log"; exit 1; }
cmake --build "$pasta/vindara/build" -j"${VINDARA_CLONE_TAREFAS:-4}" --target tst_nfse_core_xml \
  >"$pasta/compilar.log" 2>&1 || { tail -50 "$pasta/compilar.log"; exit 1; }
python3 "$aqui/conferir-gerados.py" "$pasta/vindara" "$pasta/vindara/build" \
  tst_nfse_core_xml esquemas_nfse_resumos
ctest --test-dir "$pasta/vindara/build" --output-on-failure -R '^(tst_nfse_core_xml|esquemas_nfse_resumos)$' \
  --no-tests=error
