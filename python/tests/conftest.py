"""Shared set-up of the trajeval tests: which trajeval they test."""
import os
import pathlib

import pytest

import trajeval


def pytest_report_header(config):
    return f"trajeval {trajeval.__version__}: {trajeval.__file__}"


def pytest_configure(config):
    # Under CTest and in CI the tests must exercise the package of that build
    # or install, not one installed elsewhere.
    expected = os.environ.get("TRAJEVAL_PACKAGE_DIR")
    if expected and pathlib.Path(trajeval.__file__).resolve().parent != pathlib.Path(expected).resolve():
        raise pytest.UsageError(f"trajeval was imported from {trajeval.__file__}, not from {expected}")
