// The windows land here with the desktop program.
