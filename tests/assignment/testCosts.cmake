# The agreement tests that take longest, started before the others so that a
# run on few cores does not end with one of them alone: CTest starts the
# tests of higher cost first.
set_tests_properties(RectangularAgreement.TallShapesWithLongWalks RectangularAgreement.TallShapes
                     SolverCleanExit.RectangularStepOfEveryShapeAndKind
                     RectangularAgreement.WideMatricesWhoseRowsShareTheirMinimum
                     PROPERTIES COST 500)
