# v.txt of a release as the updater writes it: the version text, UTF-8,
# no byte-order mark, no line break.
file(WRITE "${OUT}" "${VERSION}")
