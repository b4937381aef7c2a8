"""A test case whose tests each run in an empty working directory, to see
what the code under test writes there."""
import os
import tempfile
import unittest


class InFreshFolder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.previous = os.getcwd()
        os.chdir(self.folder.name)

    def tearDown(self):
        os.chdir(self.previous)
        self.folder.cleanup()
