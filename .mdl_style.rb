# Markdown checks of the documents (mdl, Debian's ruby-mdl).
all
# Tables, paths and command lines run long; prose is wrapped by hand.
exclude_rule 'MD013'
# Numbered lists count 1, 2, 3.
rule 'MD029', :style => :ordered
