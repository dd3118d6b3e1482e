// A shared library that is no model library: it lacks initialise_library.
extern "C" int not_a_model_library() { return 0; }
