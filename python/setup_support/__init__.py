"""What setup.py needs beyond setuptools: libciphora of this source tree, and
a wheel where the wheel package is missing."""
