/* Runs the README's host example; its exit status is the example's. */
int encode_hello(void);

int main(void) { return encode_hello(); }
