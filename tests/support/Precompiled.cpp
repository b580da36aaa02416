// The translation unit that carries the test programs' precompiled header;
// it defines nothing of its own.
