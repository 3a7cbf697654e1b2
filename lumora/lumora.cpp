// The system's components live in the subsystem folders beside this file.
