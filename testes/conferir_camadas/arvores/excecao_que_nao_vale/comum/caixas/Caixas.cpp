// Returns the constant 1 and touches no state.
int caixas()
{
    return 1;
}
