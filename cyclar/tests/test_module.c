/* Entry points looked up by the loader tests. */
int vmdl_answer(void)
{
    return 42;
}
int vmdl_add(int a, int b)
{
    return a + b;
}
