select 1 # a comment with select 2
#only
x = "a # b" # after a string
