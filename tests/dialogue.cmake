# The file name dialogue (korvel2, korvel3) and the argument echo (korvel4),
# run as a user runs them.
korvel_program_test(dialogue_test SOURCES dialogue_test.cpp PROGRAMS korvel2 korvel3 korvel4)

# korvel3's prompt is shown before it waits for the answer, on a
# pseudo-terminal and through a pipe.
korvel_program_test(prompt_terminal_test SOURCES prompt_terminal_test.cpp PROGRAMS korvel3)
