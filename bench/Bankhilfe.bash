# What the benchmark scripts share; sourced (". bench/Bankhilfe.bash"), never
# run on its own.

# The median of the numbers given as arguments, or of the lines of standard
# input when there are none.
median() {
  { if [ $# -gt 0 ]; then printf '%s\n' "$@"; else cat; fi; } |
    sort -g | awk '{v[NR]=$1} END{print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'
}
