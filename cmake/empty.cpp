// The shared library body comes from its _core archive.
