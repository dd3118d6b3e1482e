// A module of the suite's run time that the vastfunction nodes load before
// a model library and report when missing. The project's models need none
// of its services, so it holds no code of its own.
