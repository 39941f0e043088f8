// Carries the test programs' precompiled header; its main comes from the test support.
